-- Kinds of identity and registration documents. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeDoc (
    ID_TypeDoc INTEGER NOT NULL CONSTRAINT PR_TypeDoc PRIMARY KEY,
    Name VARCHAR(200),
    NameSmall1 VARCHAR(5),
    NameSmall2 VARCHAR(5),
    Serial BOOLEAN,
    Number BOOLEAN,
    Given BOOLEAN
);

-- Kinds named by the defaults of new persons (1) and new firms (19).
INSERT INTO TypeDoc (ID_TypeDoc, Name, Serial, Number, Given) VALUES
    (1, 'Паспорт громадянина України', TRUE, TRUE, TRUE),
    (19, 'Свідоцтво про державну реєстрацію юридичної особи', TRUE, TRUE, TRUE)
ON CONFLICT DO NOTHING;
