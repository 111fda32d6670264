-- Letters of buildings. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeLitera (
    Litera VARCHAR(5) NOT NULL,
    CONSTRAINT PR_TypeLitera PRIMARY KEY (Litera)
);
