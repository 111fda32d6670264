-- Estimate parameter kinds. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeParameter (
    ID_TypeParameter INTEGER NOT NULL CONSTRAINT PR_TypeParameter PRIMARY KEY,
    Name VARCHAR(250),
    ID_TypeValue INTEGER
);

-- One kind per value format 0-15 (ID_TypeValue); key 0 is left free, as the editors read 0 as "no kind".
INSERT INTO TypeParameter (ID_TypeParameter, Name, ID_TypeValue) VALUES
    (1, 'Дробове число', 0),
    (2, 'Ціле число', 1),
    (3, 'Так / ні', 2),
    (4, 'Грошова сума', 3),
    (5, 'Категорія складності', 4),
    (6, 'Масштаб', 5),
    (7, 'Клас точності', 6),
    (8, 'Точність ходу', 7),
    (9, 'Площа, кв.м', 8),
    (10, 'Площа, га', 9),
    (11, 'Площа, тис.га', 10),
    (12, 'Периметр, м', 11),
    (13, 'Периметр, км', 12),
    (14, 'Площа, млн.га', 13),
    (15, 'Кількість ділянок', 14),
    (16, 'Кількість точок', 15)
ON CONFLICT DO NOTHING;
