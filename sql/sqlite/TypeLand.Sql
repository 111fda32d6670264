-- Land categories. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeLand (
    ID_TypeLand INT NOT NULL CONSTRAINT PR_TypeLand PRIMARY KEY,
    Groupe VARCHAR(10),
    Number VARCHAR(10),
    Name VARCHAR(255),
    ID_Type INTEGER
);
