-- Room kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeRoom (
    ID_TypeRoom INT NOT NULL CONSTRAINT PR_TypeRoom PRIMARY KEY,
    Name VARCHAR(100)
);
