-- Parameter values of an estimate section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS CostParam (
    ID_CostParam INTEGER CONSTRAINT PR_CostParam PRIMARY KEY AUTOINCREMENT,
    ID_CostLnk INTEGER,
    ID_TypeParameter INTEGER,
    Number INTEGER,
    Name VARCHAR(100),
    PValue FLOAT
);

CREATE INDEX IF NOT EXISTS IX_CostParam_Lnk ON CostParam (ID_CostLnk, Number);
