-- Kinds of land-grant grounds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeDec (
    ID_TypeDec INT NOT NULL CONSTRAINT PR_TypeDec PRIMARY KEY,
    Name VARCHAR(200),
    NameSmall1 VARCHAR(5),
    NameSmall2 VARCHAR(5),
    ID_TypeOrg INTEGER,
    Type BOOLEAN
);
