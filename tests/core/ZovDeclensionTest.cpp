/*
 * Checks the Ukrainian name-declension functions from core/ZovDeclension.h against QTest data
 * tables. Each *_data slot declares columns and adds named rows of input and expected output. The
 * matching slot without the suffix runs once per row, fetches the columns by name and compares the
 * function's result. Full-name rows cover splitting text into persons, dropping parenthesized
 * notes and taking gender from each patronymic. The surname, first-name and patronymic rows pin
 * single endings in both dative and genitive.
 */
#include <QTest>

#include "TestRegistry.h"
#include "core/ZovDeclension.h"

using namespace Qt::StringLiterals;

// The ending tables are checked one ending at a time with words that carry it, so a mistyped
// ending, a wrong drop count or two rows in the wrong order shows up as the word that goes wrong.
class ZovDeclensionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows of raw text and its expected dative form; the expected output shows persons read as
    // groups of surname, first name and patronymic, joined by " та ".
    void fullNameDative_data()
    {
        // Column names must match the QFETCH names in fullNameDative exactly, or QTest fails the
        // run when the row is fetched.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("man") << u"Петренко Іван Іванович"_s << u"Петренку Івану Івановичу"_s;
        // "ь" has no row in the female surname table.
        QTest::newRow("woman") << u"Коваль Ганна Петрівна"_s << u"Коваль Ганні Петрівні"_s;
        // A man's surname in "ь" is also left as typed, so in the dative this ending is kept for
        // both genders.
        QTest::newRow("man, surname in ь stays")
            << u"Коваль Іван Петрович"_s << u"Коваль Івану Петровичу"_s;
        // Six words make two persons; the output joins them with " та " and has no comma.
        QTest::newRow("two persons")
            << u"Петренко Іван Іванович Коваль Ганна Петрівна"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні"_s;
        // Each surname takes the gender of its own patronymic, not of the last one in the text.
        QTest::newRow("two persons, woman first")
            << u"Коваленко Ганна Петрівна Петренко Іван Іванович"_s
            << u"Коваленко Ганні Петрівні та Петренку Івану Івановичу"_s;
        // The commas between persons are dropped, and each person is still joined with " та ".
        QTest::newRow("three persons with commas")
            << u"Петренко Іван Іванович, Коваль Ганна Петрівна, Шевчук Олег Петрович"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні та Шевчуку Олегу Петровичу"_s;
        // The tenth word "Зайвий" is lost, so at most three persons of three words are declined.
        QTest::newRow("words past the ninth are ignored")
            << u"Петренко Іван Іванович Коваль Ганна Петрівна Шевчук Олег Петрович Зайвий"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні та Шевчуку Олегу Петровичу"_s;
        // The slash splits words the way a blank does.
        QTest::newRow("slash between persons")
            << u"Петренко Іван Іванович/Коваль Ганна Петрівна"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні"_s;
        // In C++ the backslash is written doubled; the text holds one backslash, which splits
        // words like the slash.
        QTest::newRow("backslash between persons")
            << u"Петренко Іван Іванович\\Коваль Ганна Петрівна"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні"_s;
        // Leading, trailing and repeated blanks vanish; the output has single blanks only.
        QTest::newRow("runs of blanks") << u"  Петренко   Іван  Іванович "_s
                                        << u"Петренку Івану Івановичу"_s;
        // The dots split "І.І." into two one-letter words, which match no ending and come back
        // without their dots.
        QTest::newRow("initials with dots") << u"Петренко І.І."_s << u"Петренку І І"_s;
        // With no patronymic there is no gender to read, so the male endings are used.
        QTest::newRow("no patronymic declines as a man")
            << u"Петренко Іван"_s << u"Петренку Івану"_s;

        // A closed note in parentheses is removed together with its brackets.
        QTest::newRow("note at the end")
            << u"Петренко Іван Іванович (за довіреністю)"_s << u"Петренку Івану Івановичу"_s;
        // The note sits between surname and first name, yet "Іван" is still read as the first name
        // and "Іванович" as the patronymic.
        QTest::newRow("note in the middle keeps positions")
            << u"Петренко (за довіреністю) Іван Іванович"_s << u"Петренку Івану Івановичу"_s;
        // The note glued to "Іванович" is stripped before the gender is read, and the word still
        // ends the first person.
        QTest::newRow("note glued to a word")
            << u"Петренко Іван Іванович(представник) Коваль Ганна Петрівна"_s
            << u"Петренку Івану Івановичу та Коваль Ганні Петрівні"_s;
        // Several closed notes in one text are all removed.
        QTest::newRow("two notes")
            << u"Петренко (а) Іван (б) Іванович"_s << u"Петренку Івану Івановичу"_s;
        // An unclosed note stays in the text and cuts its word; as a word of its own it must not
        // open a further person.
        QTest::newRow("unclosed note as its own word")
            << u"Петренко Іван Іванович (представник"_s << u"Петренку Івану Івановичу"_s;
        // The gender comes from the patronymic without the note ("...примітка" ends in "а").
        QTest::newRow("unclosed note glued to the patronymic")
            << u"Петренко Іван Іванович(примітка"_s << u"Петренку Івану Івановичу"_s;
        // The unclosed note cuts "Іван" at the bracket, and the following "Іванович" is still the
        // patronymic.
        QTest::newRow("unclosed note glued to the first name")
            << u"Петренко Іван(примітка Іванович"_s << u"Петренку Івану Івановичу"_s;

        // A null input gives a null result rather than a blank.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << u"   "_s << QString();
        // A single word is only trimmed; it is not treated as a surname to decline.
        QTest::newRow("one word, trimmed, not declined") << u"  Петренко "_s << u"Петренко"_s;
        // On the one-word path the note is not removed, unlike the multi-word rows above.
        QTest::newRow("one word with a note is kept as typed")
            << u"Петренко(примітка)"_s << u"Петренко(примітка)"_s;
        // Upper-case endings match no row, so the whole text comes back unchanged.
        QTest::newRow("endings are case-sensitive")
            << u"ПЕТРЕНКО ІВАН ІВАНОВИЧ"_s << u"ПЕТРЕНКО ІВАН ІВАНОВИЧ"_s;
    }

    // Runs once for each row added by fullNameDative_data.
    void fullNameDative()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // On a mismatch QCOMPARE prints both strings with the row name and ends this row.
        QCOMPARE(FullNameDative(text), expected);
    }

    // Rows of raw text and its expected genitive form for a single person.
    void fullNameGenitive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Surname, first name and patronymic each take the male genitive ending.
        QTest::newRow("man") << u"Петренко Іван Іванович"_s << u"Петренка Івана Івановича"_s;
        // A surname in "ь" stays as typed for a woman, while first name and patronymic take "и".
        QTest::newRow("woman") << u"Коваль Ганна Петрівна"_s << u"Коваль Ганни Петрівни"_s;
        // "о" stays for a woman, so the surname shows which patronymic decided.
        QTest::newRow("woman, surname in о")
            << u"Петренко Ольга Іванівна"_s << u"Петренко Ольги Іванівни"_s;
        // Extra blanks are collapsed exactly as in the dative.
        QTest::newRow("runs of blanks")
            << u"  Шевченко   Тарас  Григорович "_s << u"Шевченка Тараса Григоровича"_s;
        // Only the first three words are kept; unlike the dative, no second person is read.
        QTest::newRow("words past the third are dropped")
            << u"Петренко Іван Іванович молодший"_s << u"Петренка Івана Івановича"_s;
        // A null input gives a null result.
        QTest::newRow("empty") << QString() << QString();
        // One word is trimmed and returned as typed.
        QTest::newRow("one word, trimmed, not declined") << u" Петренко "_s << u"Петренко"_s;
        // Without a patronymic there is no gender; the name is kept, with no trailing blank.
        QTest::newRow("two words, trimmed, not declined")
            << u" Петренко  Іван "_s << u"Петренко  Іван"_s;
    }

    // Runs once for each row added by fullNameGenitive_data.
    void fullNameGenitive()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FullNameGenitive(text), expected);
    }

    // Rows of text, an integer flag choosing the order, and the expected short form.
    void familyInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("expected");

        // Flag 0 puts the initials first, each followed by a dot and a blank, then the surname.
        QTest::newRow("full, initials first") << u"Петренко Іван Іванович"_s << 0
                                              << u"І. І. Петренко"_s;
        QTest::newRow("full, surname first") << u"Петренко Іван Іванович"_s << 1
                                             << u"Петренко І. І."_s;
        // Only zero versus non-zero matters; 7 behaves like 1.
        QTest::newRow("any non-zero flag puts the surname first")
            << u"Петренко Іван Іванович"_s << 7 << u"Петренко І. І."_s;
        // Typed initials "І.І." are split and rewritten as "І. І.".
        QTest::newRow("initials typed, initials first") << u"Петренко І.І."_s << 0
                                                        << u"І. І. Петренко"_s;
        QTest::newRow("initials typed, surname first") << u"Петренко І.І."_s << 1
                                                       << u"Петренко І. І."_s;
        // Initials already spaced come out the same as the unspaced form.
        QTest::newRow("initials typed with a blank") << u"Петренко І. І."_s << 1
                                                     << u"Петренко І. І."_s;
        // Without a patronymic only one initial is produced.
        QTest::newRow("no patronymic, initials first") << u"Петренко Іван"_s << 0
                                                       << u"І. Петренко"_s;
        QTest::newRow("no patronymic, surname first") << u"Петренко Іван"_s << 1
                                                      << u"Петренко І."_s;
        // A fourth word has no effect on the result.
        QTest::newRow("fourth word ignored") << u"Петренко Іван Іванович молодший"_s << 1
                                             << u"Петренко І. І."_s;
        // When the text begins with an initial it comes back unchanged, with either flag.
        QTest::newRow("begins with an initial, flag 0") << u"І.І. Петренко"_s << 0
                                                        << u"І.І. Петренко"_s;
        QTest::newRow("begins with an initial, flag 1") << u"І. Петренко"_s << 1
                                                        << u"І. Петренко"_s;
        // One word has no initials to add and is returned as typed.
        QTest::newRow("one word") << u"Петренко"_s << 0 << u"Петренко"_s;
        // A null input gives a null result.
        QTest::newRow("empty") << QString() << 0 << QString();
        // A stray blank must not make the surname empty or turn it into an initial.
        QTest::newRow("leading blank") << u" Петренко Іван Іванович"_s << 0
                                       << u"І. І. Петренко"_s;
        // The trailing blank is trimmed away, not kept as an empty second word.
        QTest::newRow("trailing blank") << u"Петренко "_s << 0 << u"Петренко"_s;
    }

    // Runs once for each row added by familyInitials_data.
    void familyInitials()
    {
        QFETCH(QString, text);
        QFETCH(int, flag);
        QFETCH(QString, expected);
        QCOMPARE(FamilyInitials(text, flag), expected);
    }

    // Rows of a surname, a patronymic that decides the gender, and the expected dative surname.
    void surnameDative_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("patronymic");
        QTest::addColumn<QString>("expected");

        // One female patronymic shared by every row of the female list.
        const QString woman = u"Петрівна"_s;
        // Pairs of surname and expected dative; a surname that appears in both lists shows whether
        // the two tables share its ending.
        const QList<std::pair<QString, QString>> female = {
            {u"Зозуля"_s, u"Зозулі"_s},       {u"Петренко"_s, u"Петренко"_s},
            {u"Петров"_s, u"Петрову"_s},      {u"Гордієв"_s, u"Гордієву"_s},
            {u"Лебедев"_s, u"Лебедеву"_s},    {u"Кузьмін"_s, u"Кузьміну"_s},
            {u"Бородин"_s, u"Бородину"_s},    {u"Гринича"_s, u"Гриничій"_s},
            {u"Петрова"_s, u"Петровій"_s},    {u"Велика"_s, u"Великій"_s},
            {u"Гірська"_s, u"Гірській"_s},    {u"Чорна"_s, u"Чорній"_s},
            {u"Сорока"_s, u"Сороці"_s},       {u"Нога"_s, u"Нозі"_s},
            {u"Кузьміна"_s, u"Кузьміній"_s},  {u"Бородина"_s, u"Бородиній"_s},
            {u"Білий"_s, u"Білому"_s},        {u"Бджола"_s, u"Бджолій"_s},
            {u"Шкода"_s, u"Шкоді"_s},         {u"Коваль"_s, u"Коваль"_s},
        };
        // Each pair becomes a row named "woman <surname>"; qPrintable's pointer is used within
        // this one statement, where it is still valid.
        for (const auto &[surname, expected] : female)
            QTest::addRow("woman %s", qPrintable(surname)) << surname << woman << expected;

        // One male patronymic shared by every row of the male list.
        const QString man = u"Іванович"_s;
        // Pairs of surname and expected dative for a man; compared with the female list,
        // "Петренко" now declines while "Петров" and "Білий" give the same result.
        const QList<std::pair<QString, QString>> male = {
            {u"Зозуля"_s, u"Зозулі"_s},       {u"Петренко"_s, u"Петренку"_s},
            {u"Голуб"_s, u"Голубу"_s},        {u"Степан"_s, u"Степану"_s},
            {u"Шевчук"_s, u"Шевчуку"_s},      {u"Кіт"_s, u"Кіту"_s},
            {u"Петров"_s, u"Петрову"_s},      {u"Гордієв"_s, u"Гордієву"_s},
            {u"Лебедев"_s, u"Лебедеву"_s},    {u"Кузьмін"_s, u"Кузьміну"_s},
            {u"Бородин"_s, u"Бородину"_s},    {u"Бабич"_s, u"Бабичу"_s},
            {u"Мороз"_s, u"Морозу"_s},        {u"Пастух"_s, u"Пастуху"_s},
            {u"Бондар"_s, u"Бондару"_s},      {u"Гармаш"_s, u"Гармашу"_s},
            {u"Гринича"_s, u"Гриничій"_s},    {u"Сова"_s, u"Совій"_s},
            {u"Гірська"_s, u"Гірській"_s},    {u"Чорна"_s, u"Чорній"_s},
            {u"Сорока"_s, u"Сороці"_s},       {u"Нога"_s, u"Нозі"_s},
            {u"Кузьміна"_s, u"Кузьміній"_s},  {u"Бородина"_s, u"Бородиній"_s},
            {u"Білий"_s, u"Білому"_s},        {u"Шкода"_s, u"Шкоді"_s},
            // The male table has neither "ика" nor "ла".
            {u"Велика"_s, u"Велиці"_s},       {u"Бджола"_s, u"Бджолі"_s},
            {u"Коваль"_s, u"Коваль"_s},
        };
        // Each pair becomes a row named "man <surname>".
        for (const auto &[surname, expected] : male)
            QTest::addRow("man %s", qPrintable(surname)) << surname << man << expected;

        // A null patronymic chooses the male table, so "Петренко" declines.
        QTest::newRow("no patronymic declines as a man")
            << u"Петренко"_s << QString() << u"Петренку"_s;
        // The blanks around "Петрівна" are trimmed before its ending is read, so the surname is
        // treated as female and kept.
        QTest::newRow("patronymic read trimmed")
            << u"Петренко"_s << u" Петрівна  "_s << u"Петренко"_s;
        // The upper-case patronymic matches no female ending, so the male table applies.
        QTest::newRow("upper-case patronymic is not female")
            << u"Петренко"_s << u"ПЕТРІВНА"_s << u"Петренку"_s;
        // The surname is trimmed before its ending is matched.
        QTest::newRow("surname trimmed") << u"  Петренко "_s << man << u"Петренку"_s;
        // An empty surname gives an empty result with either gender.
        QTest::newRow("empty surname") << QString() << man << QString();
    }

    // Runs once for each row added by surnameDative_data.
    void surnameDative()
    {
        QFETCH(QString, surname);
        QFETCH(QString, patronymic);
        QFETCH(QString, expected);
        QCOMPARE(SurnameDative(surname, patronymic), expected);
    }

    // Rows of a surname, a patronymic that decides the gender, and the expected genitive surname.
    void surnameGenitive_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("patronymic");
        QTest::addColumn<QString>("expected");

        // One male patronymic shared by every row of the male list.
        const QString man = u"Іванович"_s;
        const QList<std::pair<QString, QString>> male = {
            {u"Арутюнян"_s, u"Арутюняна"_s},  {u"Бойчан"_s, u"Бойчана"_s},
            {u"Зозуля"_s, u"Зозулі"_s},       {u"Мельник"_s, u"Мельника"_s},
            {u"Гай"_s, u"Гая"_s},             {u"Петренко"_s, u"Петренка"_s},
            {u"Петров"_s, u"Петрова"_s},      {u"Гордієв"_s, u"Гордієва"_s},
            {u"Лебедев"_s, u"Лебедева"_s},    {u"Кузьмін"_s, u"Кузьміна"_s},
            {u"Бородин"_s, u"Бородина"_s},    {u"Гринича"_s, u"Гриничі"_s},
            {u"Сова"_s, u"Сові"_s},           {u"Гірська"_s, u"Гірські"_s},
            {u"Чорна"_s, u"Чорні"_s},         {u"Кузьміна"_s, u"Кузьміни"_s},
            {u"Бородина"_s, u"Бородини"_s},   {u"Білий"_s, u"Білого"_s},
            {u"Шкода"_s, u"Шкоди"_s},
            // Only "ик" has a row, not "к" alone; "ь" has none.
            {u"Шевчук"_s, u"Шевчук"_s},       {u"Коваль"_s, u"Коваль"_s},
        };
        // Each pair becomes a row named "man <surname>".
        for (const auto &[surname, expected] : male)
            QTest::addRow("man %s", qPrintable(surname)) << surname << man << expected;

        // One female patronymic shared by every row of the female list.
        const QString woman = u"Петрівна"_s;
        const QList<std::pair<QString, QString>> female = {
            {u"Птиця"_s, u"Птиці"_s},         {u"Зозуля"_s, u"Зозулій"_s},
            {u"Петренко"_s, u"Петренко"_s},   {u"Петров"_s, u"Петрова"_s},
            {u"Гордієв"_s, u"Гордієва"_s},    {u"Сорока"_s, u"Сороці"_s},
            {u"Лебедев"_s, u"Лебедева"_s},    {u"Кузьмін"_s, u"Кузьміна"_s},
            {u"Бородин"_s, u"Бородин"_s},     {u"Гринича"_s, u"Гриничі"_s},
            {u"Петрова"_s, u"Петрової"_s},    {u"Гірська"_s, u"Гірської"_s},
            {u"Чорна"_s, u"Чорної"_s},        {u"Кузьміна"_s, u"Кузьміної"_s},
            {u"Заможна"_s, u"Заможної"_s},    {u"Бородина"_s, u"Бородиної"_s},
            {u"Білий"_s, u"Білий"_s},
            // The female table has no row for a bare "а" or for "ь".
            {u"Шкода"_s, u"Шкода"_s},         {u"Коваль"_s, u"Коваль"_s},
        };
        // Each pair becomes a row named "woman <surname>".
        for (const auto &[surname, expected] : female)
            QTest::addRow("woman %s", qPrintable(surname)) << surname << woman << expected;

        // Unlike SurnameDative, a null patronymic chooses the female table, so "Петренко" stays as
        // typed.
        QTest::newRow("no patronymic declines as a woman")
            << u"Петренко"_s << QString() << u"Петренко"_s;
        // The trailing blank is trimmed, so "Іванович" is read as male and the surname declines.
        QTest::newRow("patronymic read trimmed")
            << u"Петренко"_s << u"Іванович "_s << u"Петренка"_s;
        // The upper-case patronymic matches no male ending, so the female table applies.
        QTest::newRow("upper-case patronymic is not male")
            << u"Петренко"_s << u"ІВАНОВИЧ"_s << u"Петренко"_s;
        // An empty surname gives an empty result.
        QTest::newRow("empty surname") << QString() << man << QString();
    }

    // Runs once for each row added by surnameGenitive_data.
    void surnameGenitive()
    {
        QFETCH(QString, surname);
        QFETCH(QString, patronymic);
        QFETCH(QString, expected);
        QCOMPARE(SurnameGenitive(surname, patronymic), expected);
    }

    // Each row gives a first name with its expected dative and genitive, so both functions are
    // checked against the same input.
    void firstName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dative");
        QTest::addColumn<QString>("genitive");

        // Keeps each row to one line; the row is named after the input name itself.
        auto row = [](const QString &name, const QString &dative, const QString &genitive) {
            QTest::addRow("%s", qPrintable(name)) << name << dative << genitive;
        };
        row(u"Василь"_s, u"Василю"_s, u"Василя"_s);
        row(u"Андрій"_s, u"Андрію"_s, u"Андрія"_s);
        row(u"Жорж"_s, u"Жоржу"_s, u"Жоржа"_s);
        // "я" after a vowel becomes "ї" in both cases.
        row(u"Марія"_s, u"Марії"_s, u"Марії"_s);
        row(u"Зоя"_s, u"Зої"_s, u"Зої"_s);
        row(u"Лея"_s, u"Леї"_s, u"Леї"_s);
        row(u"Галєя"_s, u"Галєї"_s, u"Галєї"_s);
        // "ов", "ір", "ів" and "в" are dative-only rows.
        row(u"Любов"_s, u"Любові"_s, u"Любов"_s);
        row(u"Федір"_s, u"Федору"_s, u"Федіра"_s);
        row(u"Яків"_s, u"Якову"_s, u"Яків"_s);
        row(u"Станіслав"_s, u"Станіславу"_s, u"Станіслав"_s);
        row(u"Павло"_s, u"Павлу"_s, u"Павла"_s);
        // "я" after a consonant becomes "і" in both cases.
        row(u"Наталя"_s, u"Наталі"_s, u"Наталі"_s);
        // The stem's "г" turns into "з" in the dative only; the genitive takes "и".
        row(u"Ольга"_s, u"Ользі"_s, u"Ольги"_s);
        // The stem's "к" turns into "ц" in the dative only.
        row(u"Ганка"_s, u"Ганці"_s, u"Ганки"_s);
        row(u"Ганна"_s, u"Ганні"_s, u"Ганни"_s);
        row(u"Марк"_s, u"Марі"_s, u"Марка"_s);
        row(u"Максим"_s, u"Максиму"_s, u"Максима"_s);
        row(u"Тарас"_s, u"Тарасу"_s, u"Тараса"_s);
        row(u"Іван"_s, u"Івану"_s, u"Івана"_s);
        row(u"Віктор"_s, u"Віктору"_s, u"Віктора"_s);
        // "т" is a genitive-only row.
        row(u"Кіндрат"_s, u"Кіндрат"_s, u"Кіндрати"_s);
        row(u"Давид"_s, u"Давиду"_s, u"Давида"_s);
        row(u"Олег"_s, u"Олегу"_s, u"Олега"_s);
        row(u"Павел"_s, u"Павелу"_s, u"Павела"_s);
        row(u"Пилип"_s, u"Пилипу"_s, u"Пилипа"_s);
        // A name in "й" matches no row and stays as typed in both cases.
        row(u"Ной"_s, u"Ной"_s, u"Ной"_s);
        // The name is trimmed before matching.
        QTest::newRow("trimmed") << u" Іван  "_s << u"Івану"_s << u"Івана"_s;
        // Upper-case input matches no row in either function.
        QTest::newRow("upper case matches no row") << u"ІВАН"_s << u"ІВАН"_s << u"ІВАН"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    // Runs once for each row added by firstName_data.
    void firstName()
    {
        QFETCH(QString, name);
        QFETCH(QString, dative);
        QFETCH(QString, genitive);
        // A failing dative ends the row here, so the genitive of that row is not checked until the
        // dative passes.
        QCOMPARE(FirstNameDative(name), dative);
        QCOMPARE(FirstNameGenitive(name), genitive);
    }

    // Rows named after the last letter that picks the ending; each gives the expected dative and
    // genitive.
    void patronymic_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("dative");
        QTest::addColumn<QString>("genitive");

        QTest::newRow("ч") << u"Іванович"_s << u"Івановичу"_s << u"Івановича"_s;
        QTest::newRow("а") << u"Петрівна"_s << u"Петрівні"_s << u"Петрівни"_s;
        QTest::newRow("к") << u"Петрик"_s << u"Петриі"_s << u"Петрика"_s;
        // A word whose ending has no row comes back unchanged in both cases.
        QTest::newRow("no row") << u"Огли"_s << u"Огли"_s << u"Огли"_s;
        QTest::newRow("trimmed") << u" Іванович "_s << u"Івановичу"_s << u"Івановича"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    // Runs once for each row added by patronymic_data; as in firstName, a dative failure hides the
    // genitive check.
    void patronymic()
    {
        QFETCH(QString, word);
        QFETCH(QString, dative);
        QFETCH(QString, genitive);
        QCOMPARE(PatronymicDative(word), dative);
        QCOMPARE(PatronymicGenitive(word), genitive);
    }
};

// TAVO_TEST comes from TestRegistry.h; the moc include after it is needed because this Q_OBJECT
// class is declared in a .cpp file, so the meta-object code has to be compiled here.
TAVO_TEST(ZovDeclensionTest)
#include "ZovDeclensionTest.moc"
