-- Visit purposes. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeVisit (
    ID_TypeVisit INTEGER NOT NULL CONSTRAINT PR_TypeVisit PRIMARY KEY,
    Name VARCHAR(200)
);
