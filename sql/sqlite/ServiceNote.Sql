-- Coefficient notes of a section. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS ServiceNote (
    ID_ServiceNote INT NOT NULL CONSTRAINT PR_ServiceNote PRIMARY KEY,
    ID_ServiceList INTEGER,
    Number INTEGER,
    Name TEXT,
    Formula VARCHAR(100),
    ID_TypeParameter INTEGER,
    ID_TypeCalc INTEGER,
    ID_TypeValue INTEGER,
    NameParameter VARCHAR(100),
    Kof FLOAT,
    Created DATETIME,
    Edited DATETIME,
    ValueFrom FLOAT,
    ValueTo FLOAT,
    "Default" FLOAT,
    ID_CategoryFrom INTEGER,
    ID_CategoryTo INTEGER
);

CREATE INDEX IF NOT EXISTS IX_ServiceNote_List ON ServiceNote (ID_ServiceList, Number);
