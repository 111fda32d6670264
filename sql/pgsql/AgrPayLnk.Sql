-- Agreements paid by a payment order. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrPayLnk (
    ID_AgrPay INTEGER NOT NULL,
    ID_Agreement INTEGER NOT NULL,
    Created TIMESTAMP,
    Edited TIMESTAMP,
    CONSTRAINT PR_AgrPayLnk PRIMARY KEY (ID_AgrPay, ID_Agreement)
);

CREATE INDEX IF NOT EXISTS IX_AgrPayLnk_Agreement ON AgrPayLnk (ID_Agreement);
