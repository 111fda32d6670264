-- Statuses. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeStatus (
    ID_TypeStatus INT NOT NULL CONSTRAINT PR_TypeStatus PRIMARY KEY,
    Name VARCHAR(100),
    RegCardSum FLOAT,
    TechDocSum FLOAT,
    GosAktSum FLOAT
);
