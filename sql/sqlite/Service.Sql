-- Price collections. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Service (
    ID_Service INT NOT NULL CONSTRAINT PR_Service PRIMARY KEY,
    Name VARCHAR(250),
    Date DATETIME,
    Created DATETIME,
    Edited DATETIME
);
