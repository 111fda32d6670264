-- Subjects of right of the land base (read only for the register). Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS UserRec (
    ID_User INTEGER NOT NULL CONSTRAINT PR_UserRec PRIMARY KEY,
    ID_Object INTEGER,
    ID_Type INTEGER,
    ID_TypeOwner INTEGER,
    ID_TypePerson INTEGER,
    ID_Decision INTEGER,
    DateFirst TIMESTAMP,
    DateLast TIMESTAMP,
    Part VARCHAR(10),
    NameUser VARCHAR(200)
);

CREATE INDEX IF NOT EXISTS IX_UserRec_Object ON UserRec (ID_Object);
