-- Natural persons. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS People (
    ID_People INTEGER CONSTRAINT PR_People PRIMARY KEY AUTOINCREMENT,
    Family VARCHAR(200) NOT NULL,
    Family2 VARCHAR(200),
    Family3 VARCHAR(200),
    ID_Country INTEGER,
    ID_Street INTEGER,
    Num_House VARCHAR(20),
    Num_GrpHouse VARCHAR(20),
    Num_Flat VARCHAR(20),
    Address VARCHAR(200),
    Phone VARCHAR(50),
    Citizenship INTEGER,
    Pas_Serial VARCHAR(5),
    Pas_Number VARCHAR(20),
    Pas_Date DATETIME,
    Pas_Take VARCHAR(200),
    DateBirthes DATETIME,
    ID_Kuatu VARCHAR(10),
    ID_TypeDoc INTEGER,
    Taxcode VARCHAR(12),
    Numdriver VARCHAR(20)
);

CREATE INDEX IF NOT EXISTS SE_People_ID ON People (Taxcode);

CREATE INDEX IF NOT EXISTS SE_People_Name ON People (Family);
