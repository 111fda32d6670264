-- Customer visits. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrVisit (
    ID_AgrVisit INTEGER CONSTRAINT PR_AgrVisit PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER NOT NULL,
    DateInput DATETIME NOT NULL,
    ID_TypeVisit INTEGER NOT NULL,
    Reg_People INTEGER,
    Cust_People INTEGER,
    Note VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_AgrVisit_Agreement ON AgrVisit (ID_Agreement);
