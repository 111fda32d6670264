-- Subjects of right of an agreement. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS AgrUser (
    ID_AgrUser INTEGER CONSTRAINT PR_AgrUser PRIMARY KEY AUTOINCREMENT,
    ID_Agreement INTEGER NOT NULL,
    ID_AgrObject INTEGER,
    ID_TypeOwner INTEGER,
    ID_TypePerson INTEGER,
    ID_Firm INTEGER,
    ID_People INTEGER,
    ID_Decision INTEGER,
    Part VARCHAR(10),
    DateFirst DATETIME NOT NULL,
    DateLast DATETIME,
    NameUser VARCHAR(200),
    NameDec VARCHAR(200),
    Attach VARCHAR(200),
    Created DATETIME,
    Edited DATETIME
);

CREATE INDEX IF NOT EXISTS IX_AgrUser_Agreement ON AgrUser (ID_Agreement);
