-- Land-user categories. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypePerson (
    ID_TypePerson INT NOT NULL CONSTRAINT PR_TypePerson PRIMARY KEY,
    Groupe VARCHAR(10),
    Number VARCHAR(10),
    Name VARCHAR(255)
);
