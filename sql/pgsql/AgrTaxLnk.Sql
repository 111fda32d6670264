-- Payment orders covered by a tax invoice. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrTaxLnk (
    ID_AgrTax INTEGER NOT NULL,
    ID_AgrPay INTEGER NOT NULL,
    DateExecution TIMESTAMP,
    Created TIMESTAMP,
    Edited TIMESTAMP,
    CONSTRAINT PR_AgrTaxLnk PRIMARY KEY (ID_AgrTax, ID_AgrPay)
);

CREATE INDEX IF NOT EXISTS IX_AgrTaxLnk_Pay ON AgrTaxLnk (ID_AgrPay);
