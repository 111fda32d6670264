-- Log-ins and log-outs. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS EventUser (
    ID_EventUser INTEGER CONSTRAINT PR_EventUser PRIMARY KEY AUTOINCREMENT,
    ID_Access INTEGER,
    OS VARCHAR(100),
    Computer VARCHAR(20),
    Screen VARCHAR(20),
    Login VARCHAR(20),
    Name VARCHAR(100),
    DateIn DATETIME,
    DateOut DATETIME
);
