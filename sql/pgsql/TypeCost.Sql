-- Cost kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeCost (
    ID_TypeCost INTEGER NOT NULL CONSTRAINT PR_TypeCost PRIMARY KEY,
    NameSmall VARCHAR(1),
    Name VARCHAR(50)
);
