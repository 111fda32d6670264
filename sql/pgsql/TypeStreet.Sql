-- Street kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeStreet (
    ID_TypeStreet INTEGER NOT NULL CONSTRAINT PR_TypeStreet PRIMARY KEY,
    Name VARCHAR(50),
    NameSmall VARCHAR(20)
);
