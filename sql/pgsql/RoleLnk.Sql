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

-- Only administrators write the rules of a group: a user who could would grant himself every rule. The
-- register's two group roles are made here when the server has none yet (each script stands alone).
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zov_users') THEN
        BEGIN
            CREATE ROLE zov_users NOLOGIN;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
        END;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zov_admins') THEN
        BEGIN
            CREATE ROLE zov_admins NOLOGIN IN ROLE zov_users;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
        END;
    END IF;
END $$;
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON RoleLnk FROM PUBLIC, zov_users;
GRANT SELECT ON RoleLnk TO zov_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON RoleLnk TO zov_admins;
