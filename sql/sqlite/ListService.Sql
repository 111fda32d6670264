-- Estimate templates. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListService (
    ID_ListService INTEGER CONSTRAINT PR_ListService PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(100),
    Note VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);
