-- Widens bank account numbers to 34 characters (an IBAN; a Ukrainian one has 29) in a catalog made
-- when they held 20: the firms' accounts and the account of a payment order.
-- The program runs it at start while either column is narrower.

ALTER TABLE BankScore ALTER COLUMN CountNumber TYPE VARCHAR(34);

ALTER TABLE AgrPay ALTER COLUMN ID_BankScore TYPE VARCHAR(34);
