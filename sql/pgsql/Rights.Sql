-- Rights on the server. Run by the catalog's owner (the owner of its tables) (every start of the register as the owner);
-- safe to run again. A login can change on the server only what its group's rules let it change
-- in the register:
--   zov_users      every login: reads everything, writes the reference lists and catalogs,
--                  appends to the change log and its own log-in record;
--   zov_rule70..77 one role per rule of the main window, granted to the logins of the groups
--                  that hold the rule (70 invoices, 71 payment orders, 72 tax invoices,
--                  73 printing, 76 import; 74, 75 and 77 only read);
--   zov_admins     rule 60: the accounts, groups, rules and kinds of rules, and the login
--                  functions below.
-- Key counters are taken and read, never set. A log-in record's time of leaving is written by
-- its own login. A row that other records name is not deleted (the register's own in-use rule).
-- No login other than the owner needs the server's right to create roles: administrators make
-- and change logins through the functions below, which run as the owner and touch only logins
-- that are members of zov_users. Rules changed in the register change the grants at once
-- (triggers on Access and RoleLnk).

-- Two starts of the owner at once (a new release started on two of the owner's workstations)
-- run this one after the other: grants of one table made by two at once fail ("tuple
-- concurrently updated"). Held until the script's transaction ends.
SELECT pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('zov_rights'::text));

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['zov_users', 'zov_admins', 'zov_rule70', 'zov_rule71', 'zov_rule72', 'zov_rule73',
                             'zov_rule74', 'zov_rule75', 'zov_rule76', 'zov_rule77'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname OPERATOR(pg_catalog.=) r) THEN
            BEGIN
                EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN', r);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
            END;
        END IF;
    END LOOP;
END $$;

-- Importing invoices writes what rule 70 writes. (Several catalogs of one server may run this
-- at once: a membership another one granted meanwhile is not an error.)
DO $$
BEGIN
    IF NOT pg_catalog.pg_has_role('zov_rule76'::pg_catalog.name, 'zov_rule70'::pg_catalog.name, 'MEMBER'::text) THEN
        BEGIN
            GRANT zov_rule70 TO zov_rule76;
        EXCEPTION WHEN OTHERS THEN
            IF NOT pg_catalog.pg_has_role('zov_rule76'::pg_catalog.name, 'zov_rule70'::pg_catalog.name, 'MEMBER'::text) THEN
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
                            'eventuser', 'access', 'role', 'rolelnk', 'typerole', 'object', 'userrec', 'polygon',
                            'point', 'zov_reference'];
BEGIN
    FOR t IN SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname OPERATOR(pg_catalog.=) pg_catalog.current_schema() LOOP
        EXECUTE pg_catalog.format('REVOKE ALL ON %I FROM PUBLIC, zov_users, zov_admins, zov_rule70, zov_rule71, zov_rule72, '
                       'zov_rule73, zov_rule74, zov_rule75, zov_rule76, zov_rule77', t);
        EXECUTE pg_catalog.format('GRANT SELECT ON %I TO zov_users', t);
        IF NOT (t OPERATOR(pg_catalog.=) ANY (guarded)) THEN
            EXECUTE pg_catalog.format('GRANT INSERT, UPDATE, DELETE ON %I TO zov_users', t);
        END IF;
    END LOOP;
    -- Key counters: taken (nextval) and read, never set: a login that could set one would make
    -- every later save of that table fail for everybody.
    EXECUTE pg_catalog.format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM PUBLIC, zov_users, zov_admins, zov_rule70, '
                   'zov_rule71, zov_rule72, zov_rule73, zov_rule74, zov_rule75, zov_rule76, zov_rule77', pg_catalog.current_schema());
    EXECUTE pg_catalog.format('GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %I TO zov_users', pg_catalog.current_schema());
    -- The same for the counters of tables made later (a catalog set up by an earlier release's
    -- instructions gives its users UPDATE on them by default).
    EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I REVOKE UPDATE ON SEQUENCES FROM zov_users', pg_catalog.current_schema());
END $$;

-- Nobody but the schema's owner creates anything in the catalog's schema (servers before
-- version 15 let every login create there: a function a login made there, matching a call of
-- the register's better than the server's own, would run with the rights of whoever calls it).
DO $$
BEGIN
    EXECUTE pg_catalog.format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', pg_catalog.current_schema());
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
        -- the colour marks of the register (the mark alone: it is no edit of the invoice)
        ('agreement', 'UPDATE (Color)', 'zov_users'),
        -- the change log and the log-ins are only appended to (and the log-out time written)
        ('eventedit', 'INSERT', 'zov_users'),
        ('eventuser', 'INSERT, UPDATE (DateOut)', 'zov_users'),
        ('access', 'INSERT, UPDATE, DELETE', 'zov_admins'),
        ('role', 'INSERT, UPDATE, DELETE', 'zov_admins'),
        ('rolelnk', 'INSERT, UPDATE, DELETE', 'zov_admins'),
        ('typerole', 'INSERT, UPDATE, DELETE', 'zov_admins')
    ) AS v(tab, privileges, grantee) LOOP
        IF pg_catalog.to_regclass(g.tab::text) IS NOT NULL THEN
            EXECUTE pg_catalog.format('GRANT %s ON %I TO %I', g.privileges, g.tab, g.grantee);
        END IF;
    END LOOP;
END $$;

-- The functions below run as the catalog's owner (directly, or called by one that does): they
-- see only the server's catalog (search_path = pg_catalog, pg_temp) and name every table,
-- function and operator with its schema, and pass their arguments as the built-in types, so
-- that nothing a login made in a schema it may write to (a lower(character varying) that
-- matches a varchar exactly, a table in its own session) runs or is read in their place.
-- %1$I is the catalog's schema, %2$L its table Access.
DO $do$
DECLARE
    s text := pg_catalog.current_schema();
    access text := pg_catalog.quote_ident(pg_catalog.current_schema()) OPERATOR(pg_catalog.||) '.access';
BEGIN
    -- Whether `who` is a login the administrators may manage: a member of zov_users without any
    -- right of the server's own, not one of the register's roles and not the catalog's owner.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_register_login(who text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $body$
    SELECT EXISTS (
        SELECT 1 FROM pg_catalog.pg_roles r
        WHERE r.rolname::text OPERATOR(pg_catalog.=) who::text AND NOT r.rolsuper AND NOT r.rolcreaterole
          AND NOT r.rolcreatedb AND NOT r.rolreplication AND NOT r.rolbypassrls
          AND NOT (r.rolname::text OPERATOR(pg_catalog.~~) 'zov\_%%')
          AND NOT (r.rolname::text OPERATOR(pg_catalog.~~) 'pg\_%%')
          AND pg_catalog.pg_has_role(r.oid, 'zov_users'::pg_catalog.name, 'MEMBER'::text)
          AND r.oid OPERATOR(pg_catalog.<>) (SELECT c.relowner FROM pg_catalog.pg_class c
                                             WHERE c.oid OPERATOR(pg_catalog.=) %2$L::pg_catalog.regclass))
$body$$f$, s, access);

    -- Refuses a caller who is neither an administrator of the register nor the catalog's owner.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_require_administrator() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    IF NOT pg_catalog.pg_has_role(session_user, 'zov_admins'::pg_catalog.name, 'MEMBER'::text)
       AND NOT pg_catalog.pg_has_role(session_user,
                                      (SELECT c.relowner FROM pg_catalog.pg_class c
                                       WHERE c.oid OPERATOR(pg_catalog.=) %2$L::pg_catalog.regclass),
                                      'MEMBER'::text) THEN
        RAISE EXCEPTION 'Немає права адмініструвати користувачів' USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$body$$f$, s, access);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_require_register_login(who text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    IF NOT %1$I.zov_register_login(who::text) THEN
        RAISE EXCEPTION 'Користувач "%%" не є користувачем реєстру: його тут не змінюють', who
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$body$$f$, s);

    -- The rule roles of a login follow its account's group: granted for the rules the group holds,
    -- taken back for the others.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_sync_login(who text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    rule integer;
    rule_role text;
    held boolean;
BEGIN
    IF who IS NULL OR NOT %1$I.zov_register_login(who::text) THEN
        RETURN;
    END IF;
    FOREACH rule IN ARRAY ARRAY[60, 70, 71, 72, 73, 74, 75, 76, 77] LOOP
        rule_role := CASE WHEN rule OPERATOR(pg_catalog.=) 60 THEN 'zov_admins'
                          ELSE 'zov_rule' OPERATOR(pg_catalog.||) rule::text END;
        SELECT EXISTS (SELECT 1 FROM %1$I.access a JOIN %1$I.rolelnk l ON l.id_role OPERATOR(pg_catalog.=) a.id_role
                       WHERE pg_catalog.lower(a.login::text) OPERATOR(pg_catalog.=) pg_catalog.lower(who::text)
                         AND l.id_typerole OPERATOR(pg_catalog.=) rule) INTO held;
        IF held AND NOT pg_catalog.pg_has_role(who::pg_catalog.name, rule_role::pg_catalog.name, 'MEMBER'::text) THEN
            EXECUTE pg_catalog.format('GRANT %%I TO %%I', rule_role, who);
        ELSIF NOT held AND pg_catalog.pg_has_role(who::pg_catalog.name, rule_role::pg_catalog.name, 'MEMBER'::text) THEN
            EXECUTE pg_catalog.format('REVOKE %%I FROM %%I', rule_role, who);
        END IF;
    END LOOP;
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_access_rights() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    IF TG_OP::text OPERATOR(pg_catalog.<>) 'INSERT' THEN
        PERFORM %1$I.zov_sync_login(pg_catalog.lower(OLD.login::text));
    END IF;
    IF TG_OP::text OPERATOR(pg_catalog.<>) 'DELETE' THEN
        PERFORM %1$I.zov_sync_login(pg_catalog.lower(NEW.login::text));
    END IF;
    RETURN NULL;
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_group_rights() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    a record;
BEGIN
    FOR a IN SELECT x.login FROM %1$I.access x
             WHERE x.id_role OPERATOR(pg_catalog.=) ANY (ARRAY[
                       CASE WHEN TG_OP::text OPERATOR(pg_catalog.<>) 'INSERT' THEN OLD.id_role END,
                       CASE WHEN TG_OP::text OPERATOR(pg_catalog.<>) 'DELETE' THEN NEW.id_role END]) LOOP
        PERFORM %1$I.zov_sync_login(pg_catalog.lower(a.login::text));
    END LOOP;
    RETURN NULL;
END
$body$$f$, s);

    -- The logins, for administrators. Passwords arrive as the server's verifiers.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_login_create(who text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    PERFORM %1$I.zov_require_administrator();
    IF who IS NULL OR who::text OPERATOR(pg_catalog.=) '' OR who::text OPERATOR(pg_catalog.~~) 'zov\_%%'
       OR who::text OPERATOR(pg_catalog.~~) 'pg\_%%' THEN
        RAISE EXCEPTION 'Недопустиме ім''я користувача "%%"', who USING ERRCODE = 'invalid_name';
    END IF;
    EXECUTE pg_catalog.format('CREATE ROLE %%I LOGIN PASSWORD %%L IN ROLE zov_users', who, verifier);
    PERFORM %1$I.zov_sync_login(who::text);
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_login_password(who text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    PERFORM %1$I.zov_require_administrator();
    -- An administrator may also change his own password.
    IF who::text IS DISTINCT FROM session_user::text THEN
        PERFORM %1$I.zov_require_register_login(who::text);
    END IF;
    EXECUTE pg_catalog.format('ALTER ROLE %%I PASSWORD %%L', who, verifier);
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_login_active(who text, active boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    PERFORM %1$I.zov_require_administrator();
    PERFORM %1$I.zov_require_register_login(who::text);
    EXECUTE pg_catalog.format('ALTER ROLE %%I %%s', who, CASE WHEN active THEN 'LOGIN' ELSE 'NOLOGIN' END);
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_login_rename(who text, new_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    PERFORM %1$I.zov_require_administrator();
    PERFORM %1$I.zov_require_register_login(who::text);
    IF new_name IS NULL OR new_name::text OPERATOR(pg_catalog.=) '' OR new_name::text OPERATOR(pg_catalog.~~) 'zov\_%%'
       OR new_name::text OPERATOR(pg_catalog.~~) 'pg\_%%' THEN
        RAISE EXCEPTION 'Недопустиме ім''я користувача "%%"', new_name USING ERRCODE = 'invalid_name';
    END IF;
    EXECUTE pg_catalog.format('ALTER ROLE %%I RENAME TO %%I', who, new_name);
END
$body$$f$, s);

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_login_drop(who text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
    PERFORM %1$I.zov_require_administrator();
    PERFORM %1$I.zov_require_register_login(who::text);
    EXECUTE pg_catalog.format('DROP ROLE %%I', who);
END
$body$$f$, s);

    -- A log-in record is made, and its time of leaving written, by its own login only (the owner
    -- excepted).
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_own_log_in() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    who text := CASE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'INSERT' THEN NEW.login::text ELSE OLD.login::text END;
BEGIN
    IF pg_catalog.lower(who) IS DISTINCT FROM pg_catalog.lower(session_user::text)
       AND NOT pg_catalog.pg_has_role(session_user, (SELECT c.relowner FROM pg_catalog.pg_class c
                                                     WHERE c.oid OPERATOR(pg_catalog.=) TG_RELID), 'MEMBER'::text) THEN
        RAISE EXCEPTION '%%', CASE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'INSERT'
                                  THEN 'Запис входу робить лише сам користувач'
                                  ELSE 'Час виходу записують лише у власний запис входу' END
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN NEW;
END
$body$$f$, s);

    -- A row that other records name is not deleted, nor its key changed, by the register or
    -- anyone else (a changed key leaves the records that named it naming nobody): the same
    -- references the register counts before a delete (it writes them into zov_reference when
    -- its owner starts it) are counted here, and the refusal says in the register's words what
    -- uses the row (restrict_violation, which the register shows as it stands). The list also
    -- names the register's own records that other rows of it name (an invoice by its parcels
    -- and payment links): the register deletes those rows first, so only a delete from outside
    -- the register meets them; a reference marked keyonly (a list of an earlier release has no
    -- such column) only keeps the key from changing. It counts with the owner's rights: a table
    -- made after this script last ran (the estimate's, made when the estimate first opens) is
    -- not yet readable by the users, and their deletes would otherwise fail on it.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION %1$I.zov_refuse_used_row() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
    r record;
    value text;
    n bigint;
    used_type pg_catalog.oid;
    own_type pg_catalog.oid;
    uses text[] := ARRAY[]::text[];
    counts bigint[] := ARRAY[]::bigint[];
    i integer;
    listed text := '';
    known boolean;
    old_row jsonb := pg_catalog.to_jsonb(OLD);
    new_row jsonb;
BEGIN
    IF TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE' THEN
        new_row := pg_catalog.to_jsonb(NEW);
    END IF;
    -- A list lost or emptied after the refusal was made (only the owner writes it) cannot say
    -- whether a row is used: a delete or a change of the key waits for the owner's next start,
    -- which writes the list again.
    known := pg_catalog.to_regclass(pg_catalog.quote_ident(TG_TABLE_SCHEMA::text) OPERATOR(pg_catalog.||) '.zov_reference')
             IS NOT NULL;
    IF known THEN
        known := EXISTS (SELECT 1 FROM %1$I.zov_reference z
                         WHERE pg_catalog.lower(z.reftab) OPERATOR(pg_catalog.=) TG_TABLE_NAME::text);
    END IF;
    IF NOT known THEN
        IF TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE' AND NOT EXISTS (
               SELECT 1 FROM pg_catalog.pg_index x
               JOIN pg_catalog.pg_attribute a ON a.attrelid OPERATOR(pg_catalog.=) x.indrelid
                                             AND a.attnum OPERATOR(pg_catalog.=) ANY (x.indkey::pg_catalog.int2[])
               WHERE x.indrelid OPERATOR(pg_catalog.=) TG_RELID AND x.indisprimary
                 AND (old_row OPERATOR(pg_catalog.->>) a.attname::text)
                     IS DISTINCT FROM (new_row OPERATOR(pg_catalog.->>) a.attname::text)) THEN
            RETURN NEW;
        END IF;
        RAISE EXCEPTION USING ERRCODE = 'restrict_violation',
            MESSAGE = CASE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE'
                           THEN 'Код запису не можна змінити' ELSE 'Запис не можна видалити' END
                      OPERATOR(pg_catalog.||) E': у базі даних немає списку посилань між записами, за яким видно, '
                      'чи використовують запис.\nЙого запише програма, коли її наступного разу запустить власник бази даних.';
    END IF;
    FOR r IN SELECT z.tab, z.col, z.refcol, z.usedby,
                    pg_catalog.to_jsonb(z) OPERATOR(pg_catalog.->>) 'keyonly' AS keyonly
             FROM %1$I.zov_reference z
             WHERE pg_catalog.lower(z.reftab) OPERATOR(pg_catalog.=) TG_TABLE_NAME::text ORDER BY z.ord LOOP
        CONTINUE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'DELETE' AND r.keyonly::text OPERATOR(pg_catalog.=) 'true';
        value := old_row OPERATOR(pg_catalog.->>) pg_catalog.lower(r.refcol);
        CONTINUE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE'
                      AND NOT (value IS DISTINCT FROM new_row OPERATOR(pg_catalog.->>) pg_catalog.lower(r.refcol));
        used_type := NULL;
        SELECT a.atttypid INTO used_type FROM pg_catalog.pg_attribute a
        WHERE a.attrelid OPERATOR(pg_catalog.=) pg_catalog.to_regclass(pg_catalog.quote_ident(TG_TABLE_SCHEMA::text)
                                                              OPERATOR(pg_catalog.||) '.'
                                                              OPERATOR(pg_catalog.||) pg_catalog.quote_ident(pg_catalog.lower(r.tab)))
          AND a.attname::text OPERATOR(pg_catalog.=) pg_catalog.lower(r.col) AND NOT a.attisdropped;
        CONTINUE WHEN value IS NULL OR used_type IS NULL;
        own_type := NULL;
        SELECT a.atttypid INTO own_type FROM pg_catalog.pg_attribute a
        WHERE a.attrelid OPERATOR(pg_catalog.=) TG_RELID
          AND a.attname::text OPERATOR(pg_catalog.=) pg_catalog.lower(r.refcol) AND NOT a.attisdropped;
        IF used_type OPERATOR(pg_catalog.=) own_type THEN
            -- Compared as the columns' own type, so that an index of the naming column serves the
            -- count (the register's parcels, links and estimate values are many).
            EXECUTE pg_catalog.format('SELECT pg_catalog.count(*) FROM %%I.%%I WHERE %%I OPERATOR(pg_catalog.=) $1::%%s',
                                      TG_TABLE_SCHEMA, pg_catalog.lower(r.tab), pg_catalog.lower(r.col),
                                      pg_catalog.format_type(used_type, NULL))
                INTO n USING value;
        ELSE
            EXECUTE pg_catalog.format('SELECT pg_catalog.count(*) FROM %%I.%%I WHERE %%I::text OPERATOR(pg_catalog.=) $1',
                                      TG_TABLE_SCHEMA, pg_catalog.lower(r.tab), pg_catalog.lower(r.col))
                INTO n USING value;
        END IF;
        CONTINUE WHEN n OPERATOR(pg_catalog.=) 0;
        -- Several columns of one table (the customer and the performer) count once.
        i := pg_catalog.array_position(uses, r.usedby);
        IF i IS NULL THEN
            uses := uses OPERATOR(pg_catalog.||) r.usedby;
            counts := counts OPERATOR(pg_catalog.||) n;
        ELSE
            counts[i] := counts[i] OPERATOR(pg_catalog.+) n;
        END IF;
    END LOOP;
    IF pg_catalog.cardinality(uses) OPERATOR(pg_catalog.=) 0 THEN
        IF TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE' THEN
            RETURN NEW;
        END IF;
        RETURN OLD;
    END IF;
    FOR i IN 1 .. pg_catalog.cardinality(uses) LOOP
        listed := listed OPERATOR(pg_catalog.||) CASE WHEN i OPERATOR(pg_catalog.>) 1 THEN ', ' ELSE '' END
                  OPERATOR(pg_catalog.||) uses[i] OPERATOR(pg_catalog.||) ' (' OPERATOR(pg_catalog.||) counts[i]::text
                  OPERATOR(pg_catalog.||) ')';
    END LOOP;
    RAISE EXCEPTION USING ERRCODE = 'restrict_violation',
        MESSAGE = CASE WHEN TG_OP::text OPERATOR(pg_catalog.=) 'UPDATE'
                       THEN 'Код запису не можна змінити: запис використовують '
                       ELSE 'Запис не можна видалити: його використовують ' END OPERATOR(pg_catalog.||) listed
                  OPERATOR(pg_catalog.||) E'.\nСпочатку змініть або видаліть ці записи.';
END
$body$$f$, s);
END $do$;

CREATE OR REPLACE TRIGGER zov_access_rights AFTER INSERT OR UPDATE OR DELETE ON Access
    FOR EACH ROW EXECUTE FUNCTION zov_access_rights();
CREATE OR REPLACE TRIGGER zov_group_rights AFTER INSERT OR UPDATE OR DELETE ON RoleLnk
    FOR EACH ROW EXECUTE FUNCTION zov_group_rights();
DO $$
BEGIN
    IF pg_catalog.to_regclass('eventuser'::text) IS NOT NULL THEN
        CREATE OR REPLACE TRIGGER zov_own_log_in BEFORE INSERT OR UPDATE ON EventUser
            FOR EACH ROW EXECUTE FUNCTION zov_own_log_in();
    END IF;
END $$;

-- Every table that the register's list of references names gets the refusal (tables the
-- catalog does not have yet are skipped; a table no longer named loses it). Without the list
-- (the owner has not yet started a register that writes it) the refusals there are stay.
DO $$
DECLARE
    t text;
    named text[] := ARRAY[]::text[];
    rel pg_catalog.oid;
    guarded pg_catalog.int2[];
    guarded_list text;
BEGIN
    IF pg_catalog.to_regclass('zov_reference'::text) IS NOT NULL THEN
        SELECT coalesce(pg_catalog.array_agg(DISTINCT pg_catalog.lower(reftab::text)), ARRAY[]::text[]) INTO named FROM zov_reference;
    END IF;
    IF pg_catalog.cardinality(named) OPERATOR(pg_catalog.=) 0 THEN
        RETURN;
    END IF;
    FOR t IN SELECT c.relname FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) g.tgrelid
             WHERE g.tgname OPERATOR(pg_catalog.=) 'zov_refuse_used_row'::pg_catalog.name
               AND c.relnamespace OPERATOR(pg_catalog.=) pg_catalog.current_schema()::pg_catalog.regnamespace::pg_catalog.oid
               AND NOT (c.relname::text OPERATOR(pg_catalog.=) ANY (named)) LOOP
        EXECUTE pg_catalog.format('DROP TRIGGER zov_refuse_used_row ON %I', t);
    END LOOP;
    -- An update fires it only when it sets a column that the refusal looks at (one that other
    -- records name, or the key, which is all it checks without the list): every other save of a
    -- person or a firm, and each firm an import adds, would otherwise pay for the whole count.
    -- The program's saves set only the columns they change. The server will not change the type
    -- of a column the trigger names: an upgrade that widens one must drop the trigger first (this
    -- script, run at the same start, makes it again).
    -- Made again only where missing or made otherwise (by a release that refused deletes alone,
    -- or fired on every update, or guarded other columns): making it takes a lock on the table
    -- that others' work waits for.
    FOREACH t IN ARRAY named LOOP
        rel := pg_catalog.to_regclass(pg_catalog.quote_ident(t))::pg_catalog.oid;
        CONTINUE WHEN rel IS NULL;
        SELECT pg_catalog.array_agg(a.attnum ORDER BY a.attnum),
               pg_catalog.string_agg(pg_catalog.quote_ident(a.attname::text), ', ' ORDER BY a.attnum)
          INTO guarded, guarded_list
          FROM pg_catalog.pg_attribute a
         WHERE a.attrelid OPERATOR(pg_catalog.=) rel AND a.attnum OPERATOR(pg_catalog.>) 0 AND NOT a.attisdropped
           AND (a.attname::text OPERATOR(pg_catalog.=) ANY (
                    SELECT pg_catalog.lower(z.refcol::text) FROM zov_reference z
                    WHERE pg_catalog.lower(z.reftab::text) OPERATOR(pg_catalog.=) t)
                OR EXISTS (SELECT 1 FROM pg_catalog.pg_index x
                           WHERE x.indrelid OPERATOR(pg_catalog.=) rel AND x.indisprimary
                             AND a.attnum OPERATOR(pg_catalog.=) ANY (x.indkey::pg_catalog.int2[])));
        IF NOT EXISTS (
               SELECT 1 FROM pg_catalog.pg_trigger g
               WHERE g.tgrelid OPERATOR(pg_catalog.=) rel
                 AND g.tgname OPERATOR(pg_catalog.=) 'zov_refuse_used_row'::pg_catalog.name
                 -- a row trigger before a delete or an update (1 + 2 + 8 + 16), nothing else
                 AND g.tgtype::integer OPERATOR(pg_catalog.=) 27
                 AND (SELECT pg_catalog.array_agg(c ORDER BY c) FROM pg_catalog.unnest(g.tgattr::pg_catalog.int2[]) c)
                     IS NOT DISTINCT FROM guarded) THEN
            EXECUTE pg_catalog.format('CREATE OR REPLACE TRIGGER zov_refuse_used_row BEFORE DELETE OR UPDATE%s ON %I '
                           'FOR EACH ROW EXECUTE FUNCTION zov_refuse_used_row()',
                           CASE WHEN guarded_list IS NULL THEN '' ELSE ' OF ' OPERATOR(pg_catalog.||) guarded_list END, t);
        END IF;
    END LOOP;
END $$;

-- Only administrators call the login functions; nobody needs the others directly.
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['zov_register_login(text)', 'zov_require_administrator()',
                             'zov_require_register_login(text)', 'zov_sync_login(text)', 'zov_access_rights()',
                             'zov_group_rights()', 'zov_login_create(text, text)', 'zov_login_password(text, text)',
                             'zov_login_active(text, boolean)', 'zov_login_rename(text, text)',
                             'zov_login_drop(text)', 'zov_own_log_in()', 'zov_refuse_used_row()'] LOOP
        EXECUTE pg_catalog.format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
    FOREACH f IN ARRAY ARRAY['zov_login_create(text, text)', 'zov_login_password(text, text)',
                             'zov_login_active(text, boolean)', 'zov_login_rename(text, text)',
                             'zov_login_drop(text)', 'zov_sync_login(text)'] LOOP
        EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %s TO zov_admins', f);
    END LOOP;
END $$;

-- Logins made by earlier versions: administrators lose the server's right to create roles,
-- which they no longer need, and every login gets the rule roles of its group.
DO $$
DECLARE
    a record;
BEGIN
    FOR a IN SELECT r.rolname FROM pg_catalog.pg_roles r
             WHERE pg_catalog.pg_has_role(r.oid, 'zov_users'::pg_catalog.name, 'MEMBER'::text) AND r.rolcreaterole AND NOT r.rolsuper
               AND NOT (r.rolname::text OPERATOR(pg_catalog.~~) 'zov\_%')
               AND r.oid OPERATOR(pg_catalog.<>) (SELECT relowner FROM pg_catalog.pg_class
                                                  WHERE oid OPERATOR(pg_catalog.=) 'access'::pg_catalog.regclass::pg_catalog.oid) LOOP
        EXECUTE pg_catalog.format('ALTER ROLE %I NOCREATEROLE', a.rolname);
    END LOOP;
    FOR a IN SELECT Login FROM Access LOOP
        PERFORM zov_sync_login(pg_catalog.lower(a.Login::text));
    END LOOP;
END $$;
