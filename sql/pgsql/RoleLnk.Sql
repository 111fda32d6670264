-- Access rules of a group. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS RoleLnk (
    ID_Role INTEGER NOT NULL,
    ID_TypeRole INTEGER NOT NULL,
    CONSTRAINT PR_RoleLnk PRIMARY KEY (ID_Role, ID_TypeRole)
);

INSERT INTO RoleLnk (ID_Role, ID_TypeRole) VALUES
    (1, 60),
    (1, 70),
    (1, 71),
    (1, 72),
    (1, 73),
    (1, 74),
    (1, 75),
    (1, 76),
    (1, 77)
ON CONFLICT DO NOTHING;
