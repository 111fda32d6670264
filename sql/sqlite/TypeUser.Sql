-- Customer kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeUser (
    ID_TypeUser INTEGER CONSTRAINT PR_TypeUser PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(100)
);

-- Customer and payer kinds: 1 and 2 are natural persons, 3 and above firms.
INSERT OR IGNORE INTO TypeUser (ID_TypeUser, Name) VALUES
    (1, 'Фізична особа'),
    (2, 'Фізична особа - підприємець'),
    (3, 'Юридична особа');
