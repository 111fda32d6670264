-- Work kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeWork (
    ID_TypeWork INT NOT NULL CONSTRAINT PR_TypeWork PRIMARY KEY,
    Name VARCHAR(200)
);
