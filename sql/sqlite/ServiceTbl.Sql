-- Price rows of a section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceTbl (
    ID_ServiceTbl INT NOT NULL CONSTRAINT PR_ServiceTbl PRIMARY KEY,
    ID_ServiceList INTEGER,
    Number INTEGER,
    ID_Category INTEGER,
    Parameter2 FLOAT,
    Parameter3 FLOAT,
    Parameter4 FLOAT,
    A FLOAT,
    B FLOAT,
    DaysA FLOAT,
    DaysB FLOAT,
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_ServiceTbl_List ON ServiceTbl (ID_ServiceList, Number);
