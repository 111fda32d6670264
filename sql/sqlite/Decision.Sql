-- Right-establishing decisions. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Decision (
    ID_Decision INTEGER CONSTRAINT PR_Decision PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255),
    ID_Kuatu VARCHAR(10),
    Dec_Date DATETIME,
    Dec_Num VARCHAR(100),
    Blank_Num VARCHAR(20),
    ID_Typeorgan INTEGER,
    ID_Firm INTEGER,
    ID_People INTEGER,
    Area FLOAT,
    Cost FLOAT
);

CREATE INDEX IF NOT EXISTS SE_Decision_Date ON Decision (Dec_Date, Dec_Num);

CREATE INDEX IF NOT EXISTS SE_Decision_Name ON Decision (Name);
