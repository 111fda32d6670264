-- Kinds of land take. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeTake (
    ID_TypeTake INTEGER NOT NULL CONSTRAINT PR_TypeTake PRIMARY KEY,
    NameSmall VARCHAR(5),
    Name VARCHAR(255)
);

CREATE INDEX IF NOT EXISTS SE_TypeTake ON TypeTake (Name);
