-- Change log of invoices, payment orders and tax invoices. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS EventEdit (
    ID_EventUser INTEGER,
    DateEdit DATETIME,
    ID_TypeEvent INTEGER,
    ID_Code INTEGER,
    TableName VARCHAR(20),
    Note VARCHAR(200),
    ID_EventEdit INTEGER CONSTRAINT PR_EventEdit PRIMARY KEY AUTOINCREMENT
);

CREATE INDEX IF NOT EXISTS IX_EventEdit_User ON EventEdit (ID_EventUser, DateEdit);

CREATE INDEX IF NOT EXISTS IX_EventEdit_Code ON EventEdit (TableName, ID_Code);
