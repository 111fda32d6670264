-- Document kinds of a document-set template. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListDocLnk (
    ID_ListDoc INTEGER NOT NULL,
    ID_TypeBlank INTEGER NOT NULL,
    Number INTEGER,
    NameBlank VARCHAR(250) NOT NULL,
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_ListDocLnk_List ON ListDocLnk (ID_ListDoc, Number);
