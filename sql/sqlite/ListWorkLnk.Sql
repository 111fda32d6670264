-- Works of a work-schedule template. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ListWorkLnk (
    ID_ListWork INTEGER NOT NULL,
    ID_TypeWork INTEGER NOT NULL,
    Number INTEGER,
    Termin INTEGER,
    NameWork VARCHAR(250),
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_ListWorkLnk_List ON ListWorkLnk (ID_ListWork, Number);
