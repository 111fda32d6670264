-- Land objects of the land base (read only for the register). Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Object (
    ID_Object INTEGER CONSTRAINT PR_Object PRIMARY KEY AUTOINCREMENT,
    IKN VARCHAR(30),
    Address VARCHAR(200),
    Area FLOAT
);

CREATE INDEX IF NOT EXISTS IX_Object_IKN ON Object (IKN);
