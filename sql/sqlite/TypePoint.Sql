-- Point symbols. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypePoint (
    ID_TypePoint INT NOT NULL CONSTRAINT PR_TypePoint PRIMARY KEY,
    Name VARCHAR(50),
    Note VARCHAR(200),
    PenColor INTEGER,
    PenWidth INTEGER,
    PenStyle INTEGER,
    BrushColor INTEGER,
    BrushStyle INTEGER,
    TextSymbol VARCHAR(1),
    TextColor INTEGER,
    TextStyle INTEGER,
    TextFont VARCHAR(50),
    TextSize INTEGER,
    Rotate INTEGER,
    Scale INTEGER,
    Visable BOOLEAN,
    Buffer FLOAT,
    MoveX FLOAT,
    MoveY FLOAT
);
