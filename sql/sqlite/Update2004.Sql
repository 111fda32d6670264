-- Adds Agreement.Area_Show (unit in which the areas of an invoice are shown: 0 square metres, 1 hectares) to a catalog made before the column existed.
-- The program runs it only when the column is missing.

ALTER TABLE Agreement ADD COLUMN Area_Show INTEGER;
