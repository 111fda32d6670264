-- Sections of a price collection. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceList (
    ID_ServiceList INT NOT NULL CONSTRAINT PR_ServiceList PRIMARY KEY,
    ID_Service INTEGER,
    ID_ServiceLnk INTEGER,
    ID_ServiceType INTEGER,
    Number INTEGER,
    "Table" VARCHAR(50),
    Small VARCHAR(10),
    Name VARCHAR(250),
    Note TEXT,
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_ServiceList_Service ON ServiceList (ID_Service, Number);

CREATE INDEX IF NOT EXISTS IX_ServiceList_Parent ON ServiceList (ID_ServiceLnk);
