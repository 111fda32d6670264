-- User groups. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Role (
    ID_Role INTEGER CONSTRAINT PR_Role PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(100),
    Note VARCHAR(250)
);

-- Group 1 is the administrators' group: its members hold every rule.
INSERT OR IGNORE INTO Role (ID_Role, Name, Note) VALUES
    (1, 'Адміністратори', 'Повний доступ до всіх функцій програми');
