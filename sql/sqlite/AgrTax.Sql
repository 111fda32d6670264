-- Tax invoices. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrTax (
    ID_AgrTax INTEGER CONSTRAINT PR_AgrTax PRIMARY KEY AUTOINCREMENT,
    Reg_Firm INTEGER,
    Reg_People INTEGER,
    Cust_TypeUser INTEGER,
    Cust_Firm INTEGER,
    Cust_People INTEGER,
    DatePrint DATETIME,
    Number VARCHAR(30),
    PDV FLOAT,
    Original BOOLEAN,
    Created DATETIME,
    Edited DATETIME,
    Cust_Name VARCHAR(250),
    Summ FLOAT
);
