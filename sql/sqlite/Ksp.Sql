-- Agricultural enterprises of a council. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Ksp (
    ID_Ksp INT NOT NULL CONSTRAINT PR_Ksp PRIMARY KEY,
    ID_Advice INTEGER NOT NULL,
    ID_Firm INTEGER NOT NULL,
    Name VARCHAR(200),
    Cost FLOAT,
    LandNum FLOAT,
    Area FLOAT,
    AreaOut FLOAT,
    People INTEGER,
    PeopleOut INTEGER,
    RezFond FLOAT,
    AreaZapas FLOAT,
    AreaRezerv FLOAT,
    AreaRil FLOAT,
    CostRil FLOAT,
    AgroRil FLOAT,
    AreaPas FLOAT,
    CostPas FLOAT,
    AgroPas FLOAT,
    AreaSad FLOAT,
    CostSad FLOAT,
    AgroSad FLOAT,
    AreaSin FLOAT,
    CostSin FLOAT,
    AgroSin FLOAT,
    Pay FLOAT,
    Agro FLOAT,
    AbsInCome FLOAT,
    TimeCap FLOAT,
    CostGrain FLOAT,
    AreaPay FLOAT,
    CostPay FLOAT
);

CREATE INDEX IF NOT EXISTS IX_Ksp_Advice ON Ksp (ID_Advice);
