-- Grounds of activity of persons. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeActivity (
    ID_TypeActivity INTEGER CONSTRAINT PR_TypeActivity PRIMARY KEY AUTOINCREMENT,
    Name_Who VARCHAR(250),
    Name_Whom VARCHAR(250)
);
