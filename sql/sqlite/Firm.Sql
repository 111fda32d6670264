-- Firms. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Firm (
    ID_Firm INTEGER CONSTRAINT PR_Firm PRIMARY KEY AUTOINCREMENT,
    Name_Who VARCHAR(200) NOT NULL,
    Name_Small VARCHAR(100),
    Name_Whom VARCHAR(200),
    Name_Towhom VARCHAR(200),
    ID_Number INTEGER,
    ID_Code VARCHAR(20),
    ID_Region INTEGER,
    ID_Certificate INTEGER,
    PDV INTEGER,
    ID_Ukud VARCHAR(10),
    ID_Kuatu VARCHAR(10),
    Address VARCHAR(200),
    Phone VARCHAR(100),
    Agreement VARCHAR(100),
    Citizenship INTEGER,
    ID_TypeFirm INTEGER,
    ID_TypeDoc INTEGER,
    ID_Street INTEGER,
    Num_House VARCHAR(20),
    Num_GrpHouse VARCHAR(20),
    Num_Flat VARCHAR(20),
    Date_Reg DATETIME,
    Num_Doc VARCHAR(20),
    License VARCHAR(200),
    ID_Taxpdv VARCHAR(20)
);

CREATE INDEX IF NOT EXISTS SE_Firm_ID ON Firm (ID_Code);

CREATE INDEX IF NOT EXISTS SE_Firm_Name ON Firm (Name_Who);
