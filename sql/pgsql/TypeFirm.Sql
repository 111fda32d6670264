-- Ownership forms of firms. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeFirm (
    ID_TypeFirm INTEGER NOT NULL CONSTRAINT PR_TypeFirm PRIMARY KEY,
    Name VARCHAR(200)
);

-- New firms default to ownership form 1.
INSERT INTO TypeFirm (ID_TypeFirm, Name) VALUES
    (1, 'Приватна власність')
ON CONFLICT DO NOTHING;
