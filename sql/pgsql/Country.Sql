-- Countries. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Country (
    ID_Country INTEGER NOT NULL CONSTRAINT PR_Country PRIMARY KEY,
    Name VARCHAR(100),
    Flag INTEGER
);

-- New persons and firms default to country 804.
INSERT INTO Country (ID_Country, Name) VALUES
    (804, 'Україна')
ON CONFLICT DO NOTHING;
