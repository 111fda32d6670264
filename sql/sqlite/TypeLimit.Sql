-- Land-use restrictions. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeLimit (
    ID_TypeLimit INT NOT NULL CONSTRAINT PR_TypeLimit PRIMARY KEY,
    Groupe VARCHAR(10),
    Number VARCHAR(10),
    Name VARCHAR(255)
);

CREATE INDEX IF NOT EXISTS SE_TypeLimit ON TypeLimit (Number);
