-- Document-set templates. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListDoc (
    ID_ListDoc INTEGER CONSTRAINT PR_ListDoc PRIMARY KEY AUTOINCREMENT,
    ID_TypeUser INTEGER,
    ID_TypeAgreement INTEGER,
    Name VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);
