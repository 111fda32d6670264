-- Settlement kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypePlace (
    ID_TypePlace INT NOT NULL CONSTRAINT PR_TypePlace PRIMARY KEY,
    NameSmall VARCHAR(1),
    Name VARCHAR(50)
);
