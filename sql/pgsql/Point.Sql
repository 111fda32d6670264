-- Points of polygons (read only for the register). Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Point (
    ID_Point INTEGER NOT NULL CONSTRAINT PR_Point PRIMARY KEY,
    ID_Polygon INTEGER
);

CREATE INDEX IF NOT EXISTS IX_Point_Polygon ON Point (ID_Polygon);
