-- Banks. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Bank (
    ID_Bank INTEGER NOT NULL CONSTRAINT PR_Bank PRIMARY KEY,
    Name VARCHAR(200),
    Created TIMESTAMP,
    Edited TIMESTAMP
);
