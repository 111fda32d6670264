-- Categories of a section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceCat (
    ID_ServiceCat INTEGER NOT NULL CONSTRAINT PR_ServiceCat PRIMARY KEY,
    ID_ServiceList INTEGER,
    Number INTEGER,
    Name TEXT,
    Created TIMESTAMP,
    Edited TIMESTAMP
);

CREATE INDEX IF NOT EXISTS IX_ServiceCat_List ON ServiceCat (ID_ServiceList, Number);
