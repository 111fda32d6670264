-- Staff positions. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeWorking (
    ID_TypeWorking INTEGER NOT NULL CONSTRAINT PR_TypeWorking PRIMARY KEY,
    Name VARCHAR(200),
    Name2 VARCHAR(200),
    Name3 VARCHAR(200)
);
