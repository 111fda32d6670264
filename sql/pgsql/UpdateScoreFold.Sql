-- Stores every invoice number folded to lower case beside it and indexes that column, in place of
-- the index on the folded expression of earlier catalogs. The program runs it when the column is
-- missing; from then on the record events keep the column.

DROP INDEX IF EXISTS IX_Agreement_ScoreFold;
ALTER TABLE Agreement ADD COLUMN IF NOT EXISTS Score_Fold TEXT;
UPDATE Agreement SET Score_Fold = pg_catalog.lower(((Score_Num)::text) COLLATE "uk-UA-x-icu");
CREATE INDEX IF NOT EXISTS IX_Agreement_ScoreFold ON Agreement (Score_Fold);
