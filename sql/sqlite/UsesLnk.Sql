-- Target uses of a land-use kind. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS UsesLnk (
    ID_Uses INTEGER NOT NULL,
    ID_TypeUses INTEGER NOT NULL,
    CONSTRAINT PR_UsesLnk PRIMARY KEY (ID_Uses, ID_TypeUses)
);
