-- Estimate sections of an agreement. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS CostLnk (
    ID_CostLnk INTEGER CONSTRAINT PR_CostLnk PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER,
    Number INTEGER,
    ID_Service INTEGER,
    ID_ServiceList INTEGER,
    ID_ServiceType INTEGER,
    Name VARCHAR(250),
    Note VARCHAR(250),
    Sum FLOAT
);

CREATE INDEX IF NOT EXISTS IX_CostLnk_Agreement ON CostLnk (ID_Agreement, Number);
