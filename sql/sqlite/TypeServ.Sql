-- Easement kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeServ (
    ID_TypeServ INT NOT NULL CONSTRAINT PR_TypeServ PRIMARY KEY,
    Name VARCHAR(200)
);
