-- Engineering equipment. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeEng (
    ID_TypeEng INTEGER NOT NULL CONSTRAINT PR_TypeEng PRIMARY KEY,
    Name VARCHAR(100)
);
