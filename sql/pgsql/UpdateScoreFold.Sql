-- Adds the index of invoice numbers in any letter case to a catalog made before it existed.
-- The program runs it only when the index is missing.

CREATE INDEX IF NOT EXISTS IX_Agreement_ScoreFold ON Agreement ((lower((Score_Num) COLLATE "uk-UA-x-icu")));
