-- Land-use kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Uses (
    ID_Uses INTEGER CONSTRAINT PR_Uses PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(250)
);
