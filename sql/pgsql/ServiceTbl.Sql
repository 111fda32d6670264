-- Price rows of a section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceTbl (
    ID_ServiceTbl INTEGER NOT NULL CONSTRAINT PR_ServiceTbl PRIMARY KEY,
    ID_ServiceList INTEGER,
    Number INTEGER,
    ID_Category INTEGER,
    Parameter2 DOUBLE PRECISION,
    Parameter3 DOUBLE PRECISION,
    Parameter4 DOUBLE PRECISION,
    A DOUBLE PRECISION,
    B DOUBLE PRECISION,
    DaysA DOUBLE PRECISION,
    DaysB DOUBLE PRECISION,
    Created TIMESTAMP,
    Edited TIMESTAMP
);

CREATE INDEX IF NOT EXISTS IX_ServiceTbl_List ON ServiceTbl (ID_ServiceList, Number);
