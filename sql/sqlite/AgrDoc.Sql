-- Documents received for an agreement. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrDoc (
    ID_AgrDoc INTEGER CONSTRAINT PR_AgrDoc PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER NOT NULL,
    DateTake DATETIME,
    ID_TypeBlank INTEGER,
    NOTE VARCHAR(250),
    AttachDoc VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_AgrDoc_Agreement ON AgrDoc (ID_Agreement);
