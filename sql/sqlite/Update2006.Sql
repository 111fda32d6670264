-- Adds Agreement.Sum_Other (sum of other works) to a catalog made before the column existed.
-- The program runs it only when the column is missing.

ALTER TABLE Agreement ADD COLUMN Sum_Other FLOAT;
