-- Sections of an estimate template. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListServiceLnk (
    ID_ListServiceLnk INTEGER CONSTRAINT PR_ListServiceLnk PRIMARY KEY AUTOINCREMENT,
    ID_ListService INTEGER,
    Number INTEGER,
    ID_Service INTEGER,
    ID_ServiceList INTEGER,
    ID_ServiceType INTEGER,
    Name VARCHAR(250),
    Note VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_ListServiceLnk_List ON ListServiceLnk (ID_ListService, Number);
