-- User accounts. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Access (
    ID_Access INTEGER CONSTRAINT PR_Access PRIMARY KEY AUTOINCREMENT,
    ID_Status INTEGER,
    ID_Role INTEGER,
    Login VARCHAR(20),
    Password VARCHAR(20),
    Name VARCHAR(200),
    DateCreate DATETIME,
    DateEdit DATETIME
);

-- The account of the first login "sa": active, in the administrators' group. No password is kept here.
INSERT INTO Access (ID_Status, ID_Role, Login, Name)
SELECT 1, 1, 'sa', 'Адміністратор'
WHERE NOT EXISTS (SELECT 1 FROM Access WHERE lower(Login) = 'sa');
