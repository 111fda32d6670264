-- Streets, by KOATUU code. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Street (
    ID_Street INTEGER CONSTRAINT PR_Street PRIMARY KEY AUTOINCREMENT,
    ID_Kuatu VARCHAR(10),
    ID_TypeStreet INTEGER,
    NameStreet VARCHAR(100),
    NameWhom VARCHAR(100),
    ID_Index VARCHAR(20),
    Note VARCHAR(100)
);

CREATE INDEX IF NOT EXISTS IX_Street_Kuatu ON Street (ID_Kuatu, NameStreet);
