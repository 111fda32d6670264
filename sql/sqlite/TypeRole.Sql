-- Access rules. Safe to run again: an existing table and its rows are kept.

CREATE TABLE IF NOT EXISTS TypeRole (
    ID_TypeRole INTEGER CONSTRAINT PR_TypeRole PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(100),
    Note VARCHAR(250)
);

-- Rules the program checks: 60 gates the administration window, 70-77 the main window's commands.
INSERT OR IGNORE INTO TypeRole (ID_TypeRole, Name, Note) VALUES
    (60, 'Адміністрування доступу користувачів', 'Створення та зміна користувачів, груп і правил доступу'),
    (70, 'Рахунки та угоди', 'Створення, зміна та видалення рахунків і угод'),
    (71, 'Платіжні доручення', 'Створення, зміна та видалення платіжних доручень'),
    (72, 'Податкові накладні', 'Створення, зміна та видалення податкових накладних'),
    (73, 'Друк документів', 'Друк рахунків, угод, актів та переліків об''єктів'),
    (74, 'Статистичні звіти', 'Друк статистичних звітів та звітів за період'),
    (75, 'Відбір', 'Відбір рахунків за умовами'),
    (76, 'Імпорт', 'Імпорт даних'),
    (77, 'Експорт', 'Експорт даних');
