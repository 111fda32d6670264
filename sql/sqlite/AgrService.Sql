-- Work progress of an agreement. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrService (
    ID_AgrService INTEGER CONSTRAINT PR_AgrService PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER NOT NULL,
    ID_AgrObject INTEGER,
    ID_People INTEGER,
    ID_TypeWork INTEGER,
    DateFirst DATETIME,
    Termin INTEGER,
    DateLast DATETIME,
    NOTE VARCHAR(250),
    Created DATETIME,
    Edited DATETIME,
    NamePeople VARCHAR(200),
    NameTypeWork VARCHAR(200)
);

CREATE INDEX IF NOT EXISTS IX_AgrService_Agreement ON AgrService (ID_Agreement);
