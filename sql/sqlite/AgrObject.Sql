-- Land parcels of an agreement. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrObject (
    ID_AgrObject INTEGER CONSTRAINT PR_AgrObject PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER NOT NULL,
    ID_Object INTEGER,
    IKN VARCHAR(30),
    Address VARCHAR(250),
    PointsCount INTEGER,
    Area FLOAT,
    Summ FLOAT,
    Edited DATETIME,
    Created DATETIME,
    ID_Uses INTEGER,
    Rating_Sum FLOAT,
    Rating_Date DATETIME,
    Lease_DateFirst DATETIME,
    Lease_DateLast DATETIME,
    Lease_Cost FLOAT,
    Lease_Term INTEGER,
    Perimeter FLOAT,
    ObjectCount INTEGER
);

CREATE INDEX IF NOT EXISTS IX_AgrObject_Agreement ON AgrObject (ID_Agreement);

CREATE INDEX IF NOT EXISTS IX_AgrObject_IKN ON AgrObject (IKN);
