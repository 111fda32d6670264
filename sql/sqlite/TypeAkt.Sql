-- Kinds of state acts. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeAkt (
    ID_TypeAkt INTEGER CONSTRAINT PR_TypeAkt PRIMARY KEY AUTOINCREMENT,
    ID_TypeLegal INTEGER,
    ID_TypeRight INTEGER,
    IS_MULTIPLE BOOLEAN,
    IS_DEVIDE BOOLEAN,
    ID_TypeUser INTEGER,
    IS_FIRM BOOLEAN,
    IS_FOREIGN BOOLEAN
);
