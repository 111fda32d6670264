-- Districts of an area. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Region (
    ID_Area INTEGER NOT NULL,
    ID_Region INTEGER NOT NULL,
    Name VARCHAR(100),
    Length DOUBLE PRECISION,
    Time TIMESTAMP,
    Rda_Firm INTEGER,
    Rda_People INTEGER,
    Lnd_Firm INTEGER,
    Lnd_People INTEGER,
    Cad_Firm INTEGER,
    Cad_People INTEGER,
    Med_Firm INTEGER,
    Med_People INTEGER,
    Nat_Firm INTEGER,
    Nat_People INTEGER,
    Cul_Firm INTEGER,
    Cul_People INTEGER,
    Fin_Firm INTEGER,
    Fin_People INTEGER,
    CONSTRAINT PR_Region PRIMARY KEY (ID_Area, ID_Region)
);
