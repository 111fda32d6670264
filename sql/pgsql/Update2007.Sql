-- Adds AgrObject.ObjectCount (number of parcels a row stands for) to a catalog made before the column existed.
-- The program runs it only when the column is missing.

ALTER TABLE AgrObject ADD COLUMN IF NOT EXISTS ObjectCount INTEGER;
