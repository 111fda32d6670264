-- Ownership forms of subjects of right. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeOwner (
    ID_TypeOwner INT NOT NULL CONSTRAINT PR_TypeOwner PRIMARY KEY,
    Number VARCHAR(5),
    Name VARCHAR(200),
    ID_TypeUser BOOLEAN,
    ID_TypeRight INTEGER
);

CREATE INDEX IF NOT EXISTS SE_TypeOwner ON TypeOwner (Number);

-- Kinds below 4 are persons, 4 and above firms; a new subject of right gets 1 (person) or 4 (firm).
INSERT OR IGNORE INTO TypeOwner (ID_TypeOwner, Number, Name, ID_TypeUser, ID_TypeRight) VALUES
    (1, '1', 'Приватна власність громадянина', 0, 1),
    (2, '2', 'Спільна часткова власність громадян', 0, 2),
    (3, '3', 'Спільна сумісна власність громадян', 0, 3),
    (4, '4', 'Власність юридичної особи', 1, 1);
