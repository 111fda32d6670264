-- Settlements of a council. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Place (
    ID_Code INT NOT NULL CONSTRAINT PR_Place PRIMARY KEY,
    ID_Area INTEGER NOT NULL,
    ID_Region INTEGER NOT NULL,
    ID_Advice INTEGER,
    ID_Place INTEGER NOT NULL,
    Name VARCHAR(100),
    ID_TypePlace VARCHAR(1),
    Length FLOAT,
    Time DATETIME,
    Rda_Firm INTEGER,
    Rda_People INTEGER
);

CREATE INDEX IF NOT EXISTS IX_Place_Advice ON Place (ID_Advice);
