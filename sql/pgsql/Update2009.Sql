-- Adds Agreement.Date_Start (start of the works) to a catalog made before the column existed.
-- The program runs it only when the column is missing.

ALTER TABLE Agreement ADD COLUMN IF NOT EXISTS Date_Start TIMESTAMP;
