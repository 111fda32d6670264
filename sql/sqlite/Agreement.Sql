-- Invoices with their agreements and completion acts. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Agreement (
    ID_Agreement INTEGER CONSTRAINT PR_Agreement PRIMARY KEY AUTOINCREMENT,
    Barcode VARCHAR(20),
    Score_Num VARCHAR(30),
    Score_Date DATETIME,
    Agreement_Num VARCHAR(30),
    Agreement_Date DATETIME,
    Akt_Num VARCHAR(30),
    Akt_Date DATETIME,
    Reg_Firm INTEGER,
    Reg_People INTEGER,
    Reg_Writeing INTEGER,
    Reg_BankScore INTEGER,
    Reg_Name VARCHAR(250),
    Cust_Firm INTEGER,
    Cust_People INTEGER,
    Cust_BankScore INTEGER,
    Cust_Name VARCHAR(250),
    Cust_TypeUser INTEGER,
    Termin INTEGER,
    Termin_Date DATETIME,
    Summ FLOAT GENERATED ALWAYS AS (CASE WHEN Sum_Real > 0 THEN Sum_Real ELSE Sum_Full END) VIRTUAL,
    Sum_PDV FLOAT,
    Sum_Full FLOAT,
    Sum_Real FLOAT,
    Payment_Sum FLOAT,
    Payment_Date DATETIME,
    Note TEXT,
    Flag VARCHAR(1),
    fPay BOOLEAN,
    fTake BOOLEAN,
    fComplite BOOLEAN,
    Created DATETIME,
    Edited DATETIME,
    ListName VARCHAR(100),
    Number INTEGER,
    ID_TypeAgrState INTEGER,
    ID_TypeAgreement INTEGER,
    Color INTEGER,
    Area FLOAT,
    CountObjects INTEGER,
    Perimeter FLOAT,
    Area_Show INTEGER,
    Application_Num VARCHAR(30),
    Application_Date DATETIME,
    Date_Expert DATETIME,
    Date_Registr DATETIME,
    Date_Finish DATETIME,
    Sum_Other FLOAT,
    Date_Start DATETIME,
    fAutoCalc BOOLEAN,
    Score_Fold TEXT
);

CREATE INDEX IF NOT EXISTS IX_Agreement_Score ON Agreement (Score_Num);
-- The imports look an invoice number up in any letter case. The folded number is stored as it
-- is (the record events fill it), not computed by a function of the program's, so that any tool
-- checks and rebuilds this index alike.
CREATE INDEX IF NOT EXISTS IX_Agreement_ScoreFold ON Agreement (Score_Fold);
-- New invoices take the greatest running number and bar code plus one; the bar code is read as
-- a number exactly as the dialect's integerFromText spells it, so that the index serves the search.
CREATE INDEX IF NOT EXISTS IX_Agreement_Number ON Agreement (Number);
CREATE INDEX IF NOT EXISTS IX_Agreement_Barcode ON Agreement ((CASE WHEN length(trim(Barcode)) BETWEEN 1 AND 18 AND trim(Barcode) NOT GLOB '*[^0-9]*' THEN CAST(trim(Barcode) AS INTEGER) END));
