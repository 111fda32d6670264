-- Councils of a district. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Advice (
    ID_Code INTEGER NOT NULL CONSTRAINT PR_Advice PRIMARY KEY,
    ID_Area INTEGER NOT NULL,
    ID_Region INTEGER NOT NULL,
    ID_Advice INTEGER NOT NULL,
    Name VARCHAR(100),
    ID_TypePlace VARCHAR(1),
    Length DOUBLE PRECISION,
    Time TIMESTAMP,
    Rda_Firm INTEGER,
    Rda_People INTEGER
);

CREATE INDEX IF NOT EXISTS IX_Advice_Region ON Advice (ID_Area, ID_Region);
