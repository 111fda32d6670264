-- Computed values of an estimate section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS CostValue (
    ID_CostValue INTEGER CONSTRAINT PR_CostValue PRIMARY KEY AUTOINCREMENT,
    ID_CostLnk INTEGER,
    ID_TypeValue INTEGER,
    ID_TypeCalc INTEGER,
    ID_ServiceTbl INTEGER,
    ID_TypeParameter INTEGER,
    Name VARCHAR(250),
    A FLOAT,
    B FLOAT,
    DaysA FLOAT,
    DaysB FLOAT,
    Formula VARCHAR(100),
    Kof FLOAT,
    ParamA FLOAT,
    ParamB FLOAT
);

CREATE INDEX IF NOT EXISTS IX_CostValue_Lnk ON CostValue (ID_CostLnk, ID_TypeValue);
