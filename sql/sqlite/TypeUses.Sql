-- Target uses of land. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeUses (
    ID_TypeUses INTEGER CONSTRAINT PR_TypeUses PRIMARY KEY AUTOINCREMENT,
    Groupe VARCHAR(10),
    Number VARCHAR(10),
    Name VARCHAR(255)
);

CREATE INDEX IF NOT EXISTS SE_TypeUses ON TypeUses (Number);
