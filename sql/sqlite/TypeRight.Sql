-- Kinds of rights. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeRight (
    ID_TypeRight INT NOT NULL CONSTRAINT PR_TypeRight PRIMARY KEY,
    Name VARCHAR(100)
);

-- Kind 2 is a shared right: the subject-of-right editor shows the share for it.
INSERT OR IGNORE INTO TypeRight (ID_TypeRight, Name) VALUES
    (1, 'Власність'),
    (2, 'Спільна часткова власність'),
    (3, 'Спільна сумісна власність');
