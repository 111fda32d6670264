-- Staff of a firm. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Working (
    ID_Working INTEGER CONSTRAINT PR_Working PRIMARY KEY AUTOINCREMENT,
    ID_Firm INTEGER NOT NULL,
    ID_People INTEGER NOT NULL,
    ID_TypeWorking INTEGER,
    ID_TypeActivity INTEGER,
    DateIn DATETIME,
    DateOut DATETIME
);

CREATE INDEX IF NOT EXISTS IX_Working_Firm ON Working (ID_Firm);
