-- Kinds of registering bodies. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeOrg (
    ID_TypeOrg INT NOT NULL CONSTRAINT PR_TypeOrg PRIMARY KEY,
    Name VARCHAR(100),
    Type BOOLEAN
);
