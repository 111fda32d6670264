-- Order states. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeAgrState (
    ID_TypeAgrState INT NOT NULL CONSTRAINT PR_TypeAgrState PRIMARY KEY,
    Name VARCHAR(100)
);
