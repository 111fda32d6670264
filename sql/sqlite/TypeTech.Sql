-- Technical documentation kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeTech (
    ID_TypeTech INT NOT NULL CONSTRAINT PR_TypeTech PRIMARY KEY,
    Name VARCHAR(200),
    NameSmall VARCHAR(5)
);

CREATE INDEX IF NOT EXISTS SE_TypeTech ON TypeTech (Name);
