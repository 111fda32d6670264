-- Parameter definitions of a section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceParam (
    ID_ServiceParam INTEGER NOT NULL CONSTRAINT PR_ServiceParam PRIMARY KEY,
    ID_ServiceList INTEGER,
    ID_TypeParameter INTEGER,
    ID_TypeValue INTEGER,
    Number INTEGER,
    Name VARCHAR(100),
    Created TIMESTAMP,
    Edited TIMESTAMP
);

CREATE INDEX IF NOT EXISTS IX_ServiceParam_List ON ServiceParam (ID_ServiceList, Number);
