-- Agreement subjects. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeAgreement (
    ID_TypeAgreement INTEGER CONSTRAINT PR_TypeAgreement PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(250)
);
