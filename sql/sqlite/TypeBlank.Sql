-- Document kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeBlank (
    ID_TypeBlank INT NOT NULL CONSTRAINT PR_TypeBlank PRIMARY KEY,
    Name VARCHAR(200)
);
