-- Legal kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeLegal (
    ID_TypeLegal INT NOT NULL CONSTRAINT PR_TypeLegal PRIMARY KEY,
    Groupe VARCHAR(10),
    Number VARCHAR(10),
    Name VARCHAR(255)
);
