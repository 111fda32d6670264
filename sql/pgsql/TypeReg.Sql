-- Registration kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeReg (
    ID_TypeReg INTEGER NOT NULL CONSTRAINT PR_TypeReg PRIMARY KEY,
    Name VARCHAR(200)
);
