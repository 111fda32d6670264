-- Statuses. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeStatus (
    ID_TypeStatus INTEGER NOT NULL CONSTRAINT PR_TypeStatus PRIMARY KEY,
    Name VARCHAR(100),
    RegCardSum DOUBLE PRECISION,
    TechDocSum DOUBLE PRECISION,
    GosAktSum DOUBLE PRECISION
);
