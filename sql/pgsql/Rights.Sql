-- Rights on the server. Run by the catalog's owner (the owner of its tables) (every start of the register as the owner);
-- safe to run again. A login can change on the server only what its group's rules let it change
-- in the register:
--   zov_users      every login: reads everything, writes the reference lists and catalogs,
--                  appends to the change log and its own log-in record;
--   zov_rule70..77 one role per rule of the main window, granted to the logins of the groups
--                  that hold the rule (70 invoices, 71 payment orders, 72 tax invoices,
--                  73 printing, 76 import; 74, 75 and 77 only read);
--   zov_admins     rule 60: the accounts, groups and rules, and the login functions below.
-- No login other than the owner needs the server's right to create roles: administrators make
-- and change logins through the functions below, which run as the owner and touch only logins
-- that are members of zov_users. Rules changed in the register change the grants at once
-- (triggers on Access and RoleLnk).

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['zov_users', 'zov_admins', 'zov_rule70', 'zov_rule71', 'zov_rule72', 'zov_rule73',
                             'zov_rule74', 'zov_rule75', 'zov_rule76', 'zov_rule77'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I NOLOGIN', r);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
            END;
        END IF;
    END LOOP;
END $$;

-- Importing invoices writes what rule 70 writes. (Several catalogs of one server may run this
-- at once: a membership another one granted meanwhile is not an error.)
DO $$
BEGIN
    IF NOT pg_has_role('zov_rule76', 'zov_rule70', 'MEMBER') THEN
        BEGIN
            GRANT zov_rule70 TO zov_rule76;
        EXCEPTION WHEN OTHERS THEN
            IF NOT pg_has_role('zov_rule76', 'zov_rule70', 'MEMBER') THEN
                RAISE;
            END IF;
        END;
    END IF;
END $$;

-- Every table: read by all logins, written by all except the tables the rules guard. Earlier
-- grants (the catalog's default privileges included) are taken back first.
DO $$
DECLARE
    t text;
    guarded text[] := ARRAY['agreement', 'agrobject', 'agruser', 'agrservice', 'agrvisit', 'agrdoc', 'costlnk',
                            'costparam', 'costvalue', 'agrpay', 'agrpaylnk', 'agrtax', 'agrtaxlnk', 'eventedit',
                            'eventuser', 'access', 'role', 'rolelnk', 'object', 'userrec', 'polygon', 'point'];
BEGIN
    FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = current_schema() LOOP
        EXECUTE format('REVOKE ALL ON %I FROM PUBLIC, zov_users, zov_admins, zov_rule70, zov_rule71, zov_rule72, '
                       'zov_rule73, zov_rule74, zov_rule75, zov_rule76, zov_rule77', t);
        EXECUTE format('GRANT SELECT ON %I TO zov_users', t);
        IF NOT (t = ANY (guarded)) THEN
            EXECUTE format('GRANT INSERT, UPDATE, DELETE ON %I TO zov_users', t);
        END IF;
    END LOOP;
    EXECUTE format('GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %I TO zov_users', current_schema());
END $$;

-- What each rule writes (tables the catalog does not have yet are skipped).
DO $$
DECLARE
    g record;
BEGIN
    FOR g IN SELECT * FROM (VALUES
        ('agreement', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('agrobject', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('agruser', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('agrservice', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('agrvisit', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('agrdoc', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('costlnk', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('costparam', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        ('costvalue', 'INSERT, UPDATE, DELETE', 'zov_rule70'),
        -- a payment marks the invoices it pays
        ('agrpay', 'INSERT, UPDATE, DELETE', 'zov_rule71'),
        ('agrpaylnk', 'INSERT, UPDATE, DELETE', 'zov_rule71'),
        ('agreement', 'UPDATE (Payment_Sum, Payment_Date, Termin_Date, fPay, Edited)', 'zov_rule71'),
        ('agrtax', 'INSERT, UPDATE, DELETE', 'zov_rule72'),
        ('agrtaxlnk', 'INSERT, UPDATE, DELETE', 'zov_rule72'),
        -- the printed mark
        ('agreement', 'UPDATE (Flag, Edited)', 'zov_rule73'),
        -- the colour marks of the register
        ('agreement', 'UPDATE (Color, Edited)', 'zov_users'),
        -- the change log and the log-ins are only appended to (and the log-out time written)
        ('eventedit', 'INSERT', 'zov_users'),
        ('eventuser', 'INSERT, UPDATE (DateOut)', 'zov_users'),
        ('access', 'INSERT, UPDATE, DELETE', 'zov_admins'),
        ('role', 'INSERT, UPDATE, DELETE', 'zov_admins'),
        ('rolelnk', 'INSERT, UPDATE, DELETE', 'zov_admins')
    ) AS v(tab, privileges, grantee) LOOP
        IF to_regclass(g.tab) IS NOT NULL THEN
            EXECUTE format('GRANT %s ON %I TO %I', g.privileges, g.tab, g.grantee);
        END IF;
    END LOOP;
END $$;

-- Whether `who` is a login the administrators may manage: a member of zov_users without any
-- right of the server's own, not one of the register's roles and not the catalog's owner.
CREATE OR REPLACE FUNCTION zov_register_login(who text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (
        SELECT 1 FROM pg_roles r
        WHERE r.rolname = who AND NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolcreatedb
          AND NOT r.rolreplication AND NOT r.rolbypassrls
          AND r.rolname NOT LIKE 'zov\_%' AND r.rolname NOT LIKE 'pg\_%'
          AND pg_has_role(r.oid, 'zov_users', 'MEMBER')
          AND r.oid <> (SELECT relowner FROM pg_class WHERE oid = 'access'::regclass))
$$;

-- Refuses a caller who is neither an administrator of the register nor the catalog's owner.
CREATE OR REPLACE FUNCTION zov_require_administrator() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT pg_has_role(session_user, 'zov_admins', 'MEMBER')
       AND NOT pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = 'access'::regclass), 'MEMBER') THEN
        RAISE EXCEPTION 'Немає права адмініструвати користувачів' USING ERRCODE = 'insufficient_privilege';
    END IF;
END $$;

CREATE OR REPLACE FUNCTION zov_require_register_login(who text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT zov_register_login(who) THEN
        RAISE EXCEPTION 'Користувач "%" не є користувачем реєстру: його тут не змінюють', who
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END $$;

-- The rule roles of a login follow its account's group: granted for the rules the group holds,
-- taken back for the others.
CREATE OR REPLACE FUNCTION zov_sync_login(who text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    rule integer;
    rule_role text;
    held boolean;
BEGIN
    IF who IS NULL OR NOT zov_register_login(who) THEN
        RETURN;
    END IF;
    FOREACH rule IN ARRAY ARRAY[60, 70, 71, 72, 73, 74, 75, 76, 77] LOOP
        rule_role := CASE WHEN rule = 60 THEN 'zov_admins' ELSE 'zov_rule' || rule END;
        SELECT EXISTS (SELECT 1 FROM Access A JOIN RoleLnk L ON L.ID_Role = A.ID_Role
                       WHERE lower(A.Login) = lower(who) AND L.ID_TypeRole = rule) INTO held;
        IF held AND NOT pg_has_role(who, rule_role, 'MEMBER') THEN
            EXECUTE format('GRANT %I TO %I', rule_role, who);
        ELSIF NOT held AND pg_has_role(who, rule_role, 'MEMBER') THEN
            EXECUTE format('REVOKE %I FROM %I', rule_role, who);
        END IF;
    END LOOP;
END $$;

CREATE OR REPLACE FUNCTION zov_access_rights() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        PERFORM zov_sync_login(lower(OLD.Login));
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
        PERFORM zov_sync_login(lower(NEW.Login));
    END IF;
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION zov_group_rights() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    a record;
BEGIN
    FOR a IN SELECT Login FROM Access
             WHERE ID_Role IN (CASE WHEN TG_OP <> 'INSERT' THEN OLD.ID_Role END,
                               CASE WHEN TG_OP <> 'DELETE' THEN NEW.ID_Role END) LOOP
        PERFORM zov_sync_login(lower(a.Login));
    END LOOP;
    RETURN NULL;
END $$;

CREATE OR REPLACE TRIGGER zov_access_rights AFTER INSERT OR UPDATE OR DELETE ON Access
    FOR EACH ROW EXECUTE FUNCTION zov_access_rights();
CREATE OR REPLACE TRIGGER zov_group_rights AFTER INSERT OR UPDATE OR DELETE ON RoleLnk
    FOR EACH ROW EXECUTE FUNCTION zov_group_rights();

-- The logins, for administrators. Passwords arrive as the server's verifiers.
CREATE OR REPLACE FUNCTION zov_login_create(who text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM zov_require_administrator();
    IF who IS NULL OR who = '' OR who LIKE 'zov\_%' OR who LIKE 'pg\_%' THEN
        RAISE EXCEPTION 'Недопустиме ім''я користувача "%"', who USING ERRCODE = 'invalid_name';
    END IF;
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE zov_users', who, verifier);
    PERFORM zov_sync_login(who);
END $$;

CREATE OR REPLACE FUNCTION zov_login_password(who text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM zov_require_administrator();
    -- An administrator may also change his own password.
    IF who IS DISTINCT FROM session_user::text THEN
        PERFORM zov_require_register_login(who);
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', who, verifier);
END $$;

CREATE OR REPLACE FUNCTION zov_login_active(who text, active boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM zov_require_administrator();
    PERFORM zov_require_register_login(who);
    EXECUTE format('ALTER ROLE %I %s', who, CASE WHEN active THEN 'LOGIN' ELSE 'NOLOGIN' END);
END $$;

CREATE OR REPLACE FUNCTION zov_login_rename(who text, new_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM zov_require_administrator();
    PERFORM zov_require_register_login(who);
    IF new_name IS NULL OR new_name = '' OR new_name LIKE 'zov\_%' OR new_name LIKE 'pg\_%' THEN
        RAISE EXCEPTION 'Недопустиме ім''я користувача "%"', new_name USING ERRCODE = 'invalid_name';
    END IF;
    EXECUTE format('ALTER ROLE %I RENAME TO %I', who, new_name);
END $$;

CREATE OR REPLACE FUNCTION zov_login_drop(who text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM zov_require_administrator();
    PERFORM zov_require_register_login(who);
    EXECUTE format('DROP ROLE %I', who);
END $$;

-- The functions see only the catalog's own schema and the server's catalog, never a table a
-- caller made for his session; only administrators call the login functions.
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['zov_register_login(text)', 'zov_require_administrator()',
                             'zov_require_register_login(text)', 'zov_sync_login(text)', 'zov_access_rights()',
                             'zov_group_rights()', 'zov_login_create(text, text)', 'zov_login_password(text, text)',
                             'zov_login_active(text, boolean)', 'zov_login_rename(text, text)',
                             'zov_login_drop(text)'] LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = pg_catalog, %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
    FOREACH f IN ARRAY ARRAY['zov_login_create(text, text)', 'zov_login_password(text, text)',
                             'zov_login_active(text, boolean)', 'zov_login_rename(text, text)',
                             'zov_login_drop(text)', 'zov_sync_login(text)'] LOOP
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO zov_admins', f);
    END LOOP;
END $$;

-- Logins made by earlier versions: administrators lose the server's right to create roles,
-- which they no longer need, and every login gets the rule roles of its group.
DO $$
DECLARE
    a record;
BEGIN
    FOR a IN SELECT r.rolname FROM pg_roles r
             WHERE pg_has_role(r.oid, 'zov_users', 'MEMBER') AND r.rolcreaterole AND NOT r.rolsuper
               AND r.rolname NOT LIKE 'zov\_%'
               AND r.oid <> (SELECT relowner FROM pg_class WHERE oid = 'access'::regclass) LOOP
        EXECUTE format('ALTER ROLE %I NOCREATEROLE', a.rolname);
    END LOOP;
    FOR a IN SELECT Login FROM Access LOOP
        PERFORM zov_sync_login(lower(a.Login));
    END LOOP;
END $$;
