-- Work-schedule templates. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListWork (
    ID_ListWork INTEGER CONSTRAINT PR_ListWork PRIMARY KEY AUTOINCREMENT,
    ID_TypeAgreement INTEGER,
    ID_TypeUser INTEGER,
    Name VARCHAR(250),
    Note TEXT,
    Created DATETIME,
    Edited DATETIME
);
