-- Polygons of land objects (read only for the register). Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS Polygon (
    ID_Polygon INTEGER NOT NULL CONSTRAINT PR_Polygon PRIMARY KEY,
    ID_Object INTEGER
);

CREATE INDEX IF NOT EXISTS IX_Polygon_Object ON Polygon (ID_Object);
