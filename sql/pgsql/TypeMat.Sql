-- Building materials. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeMat (
    ID_TypeMat INTEGER NOT NULL CONSTRAINT PR_TypeMat PRIMARY KEY,
    Name VARCHAR(100)
);
