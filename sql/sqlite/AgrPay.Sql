-- Payment orders. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrPay (
    ID_AgrPay INTEGER CONSTRAINT PR_AgrPay PRIMARY KEY AUTOINCREMENT,
    ID_TypeUser INTEGER,
    ID_People INTEGER,
    ID_Firm INTEGER,
    ID_Bank INTEGER,
    ID_BankScore VARCHAR(34),
    PaymentDate DATETIME,
    Number VARCHAR(10),
    Note VARCHAR(250),
    Created DATETIME,
    Edited DATETIME,
    Summ FLOAT,
    ID_TypePayment INTEGER,
    Firm_Name VARCHAR(250)
);
