-- Bank accounts of a firm. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS BankScore (
    ID_BankScore INTEGER CONSTRAINT PR_BankScore PRIMARY KEY AUTOINCREMENT,
    ID_Firm INTEGER NOT NULL,
    ID_Bank INTEGER NOT NULL,
    ID_Val INTEGER,
    CountNumber VARCHAR(34) NOT NULL,
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_BankScore_Firm ON BankScore (ID_Firm);
