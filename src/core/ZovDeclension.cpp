#include "core/ZovDeclension.h"

#include <QStringList>
#include <QStringView>

namespace {

// One row of an ending table: the word's ending (any of up to three) decides; the last `drop`
// letters go and `add` is appended. A row with no drop and nothing to add leaves the word alone
// but still stops the search, which is how the tables protect endings from later, shorter rows.
struct Row {
    QStringView endings[3];
    qsizetype drop;
    QStringView add;
};

template <qsizetype N>
QString applyTable(const QString &word, const Row (&rows)[N])
{
    QString w = word.trimmed();
    for (const Row &row : rows) {
        for (QStringView ending : row.endings) {
            if (!ending.isEmpty() && w.endsWith(ending)) {
                w.chop(row.drop);
                w += row.add;
                return w;
            }
        }
    }
    return w;
}

// The patronymic is the only gender hint the register has; the two cases read it differently
// (an empty patronymic declines as a man in the dative and as a woman in the genitive).
bool isFemaleForDative(const QString &patronymic)
{
    return patronymic.trimmed().endsWith(u'а');
}

bool isMaleForGenitive(const QString &patronymic)
{
    return patronymic.trimmed().endsWith(u'ч');
}

constexpr Row kSurnameDativeFemale[] = {
    {{u"я"}, 1, u"і"},
    {{u"о"}, 0, u""},
    {{u"ов", u"єв"}, 0, u"у"},
    {{u"ев", u"ін"}, 0, u"у"},
    {{u"ин"}, 0, u"у"},
    {{u"ча", u"ва"}, 1, u"ій"},
    {{u"ика", u"ька", u"рна"}, 1, u"ій"},
    {{u"ка"}, 2, u"ці"},
    {{u"га"}, 2, u"зі"},
    {{u"іна"}, 1, u"ій"},
    {{u"ина"}, 1, u"ій"},
    {{u"ий"}, 2, u"ому"},
    {{u"ла"}, 1, u"ій"},
    {{u"а"}, 1, u"і"},
};

constexpr Row kSurnameDativeMale[] = {
    {{u"я"}, 1, u"і"},
    {{u"о"}, 1, u"у"},
    {{u"б", u"н"}, 0, u"у"},
    {{u"к", u"т"}, 0, u"у"},
    {{u"ов", u"єв"}, 0, u"у"},
    {{u"ев", u"ін"}, 0, u"у"},
    {{u"ин", u"ч"}, 0, u"у"},
    {{u"з", u"х"}, 0, u"у"},
    {{u"р", u"ш"}, 0, u"у"},
    {{u"ча", u"ва"}, 1, u"ій"},
    {{u"ька", u"рна"}, 1, u"ій"},
    {{u"ка"}, 2, u"ці"},
    {{u"га"}, 2, u"зі"},
    {{u"іна"}, 1, u"ій"},
    {{u"ина"}, 1, u"ій"},
    {{u"ий"}, 2, u"ому"},
    {{u"а"}, 1, u"і"},
};

constexpr Row kSurnameGenitiveMale[] = {
    {{u"ян", u"ан"}, 0, u"а"},
    {{u"я"}, 1, u"і"},
    {{u"ик"}, 0, u"а"},
    {{u"ай"}, 1, u"я"},
    {{u"о"}, 1, u"а"},
    {{u"ов", u"єв"}, 0, u"а"},
    {{u"ев", u"ін"}, 0, u"а"},
    {{u"ин"}, 0, u"а"},
    {{u"ча", u"ва"}, 1, u"і"},
    {{u"ька", u"рна"}, 1, u"і"},
    {{u"іна"}, 1, u"и"},
    {{u"ина"}, 1, u"и"},
    {{u"ий"}, 2, u"ого"},
    {{u"а"}, 1, u"и"},
};

constexpr Row kSurnameGenitiveFemale[] = {
    {{u"ця"}, 1, u"і"},
    {{u"я"}, 1, u"ій"},
    {{u"о"}, 0, u""},
    {{u"ов", u"єв"}, 0, u"а"},
    {{u"ока"}, 2, u"ці"},
    {{u"ев", u"ін"}, 0, u"а"},
    {{u"ин"}, 0, u""},
    {{u"ча"}, 1, u"і"},
    {{u"ва"}, 1, u"ої"},
    {{u"ька", u"рна"}, 1, u"ої"},
    {{u"іна"}, 1, u"ої"},
    {{u"жна"}, 1, u"ої"},
    {{u"ина"}, 1, u"ої"},
    {{u"ий"}, 0, u""},
};

constexpr Row kFirstNameDative[] = {
    {{u"ь", u"ій"}, 1, u"ю"},
    {{u"ж"}, 0, u"у"},
    {{u"ія", u"оя"}, 1, u"ї"},
    {{u"ея", u"єя"}, 1, u"ї"},
    {{u"ов"}, 0, u"і"},
    {{u"ір"}, 2, u"ору"},
    {{u"ів"}, 2, u"ову"},
    {{u"о"}, 1, u"у"},
    {{u"я"}, 1, u"і"},
    {{u"га"}, 2, u"зі"},
    {{u"ка"}, 2, u"ці"},
    {{u"а", u"к"}, 1, u"і"},
    {{u"м", u"с"}, 0, u"у"},
    {{u"н", u"р"}, 0, u"у"},
    {{u"в"}, 0, u"у"},
    {{u"д", u"г"}, 0, u"у"},
    {{u"л", u"п"}, 0, u"у"},
};

constexpr Row kFirstNameGenitive[] = {
    {{u"ь", u"ій"}, 1, u"я"},
    {{u"ж"}, 0, u"а"},
    {{u"ія", u"оя"}, 1, u"ї"},
    {{u"ея", u"єя"}, 1, u"ї"},
    {{u"о"}, 1, u"а"},
    {{u"я"}, 1, u"і"},
    {{u"га"}, 2, u"ги"},
    {{u"ка"}, 2, u"ки"},
    {{u"а"}, 1, u"и"},
    {{u"к"}, 0, u"а"},
    {{u"м", u"с"}, 0, u"а"},
    {{u"н", u"р"}, 0, u"а"},
    {{u"т"}, 0, u"и"},
    {{u"д", u"г"}, 0, u"а"},
    {{u"л", u"п"}, 0, u"а"},
};

constexpr Row kPatronymicDative[] = {
    {{u"а", u"к"}, 1, u"і"},
    {{u"ч"}, 0, u"у"},
};

constexpr Row kPatronymicGenitive[] = {
    {{u"а"}, 1, u"и"},
    {{u"к", u"ч"}, 0, u"а"},
};

// Words of a text split at blanks; runs of blanks (and blanks at either end) give no empty words.
// Kept here rather than borrowed from the text utilities so the two halves of the unit build
// independently.
QStringList splitAtBlanks(const QString &text)
{
    QStringList words;
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return words;
    for (qsizetype blank = rest.indexOf(u' '); blank >= 0; blank = rest.indexOf(u' ')) {
        words.append(rest.left(blank).trimmed());
        rest = rest.mid(blank + 1).trimmed();
    }
    words.append(rest);
    return words;
}

// Punctuation between persons ("Петренко І.І., Коваль Г.П.") and notes in parentheses are not
// part of any name. The caps keep a pathological text from looping long.
QString cleanSeparators(QString text)
{
    constexpr int kMaxRounds = 100;
    for (QChar sep : {u',', u'.', u'(', u'/', u'\\'}) {
        for (int round = 0; round < kMaxRounds; ++round) {
            const qsizetype at = text.indexOf(sep);
            if (at < 0)
                break;
            if (sep == u'(') {
                const qsizetype close = text.indexOf(u')', at);
                if (close < 0)
                    break;  // an unclosed note stays; cleanWord cuts its word
                text.remove(at, close - at + 1);
            } else {
                text[at] = u' ';
            }
        }
    }
    return text;
}

QString cleanWord(const QString &word)
{
    QString w = word.trimmed();
    for (QChar c : {u'.', u',', u'/', u'\\'}) {
        const qsizetype at = w.indexOf(c);
        if (at >= 0)
            w.remove(at, 1);
    }
    const qsizetype bracket = w.indexOf(u'(');
    if (bracket >= 0)
        w.truncate(bracket);
    return w;
}

}  // namespace

QString SurnameDative(const QString &surname, const QString &patronymic)
{
    return isFemaleForDative(patronymic) ? applyTable(surname, kSurnameDativeFemale)
                                         : applyTable(surname, kSurnameDativeMale);
}

QString SurnameGenitive(const QString &surname, const QString &patronymic)
{
    return isMaleForGenitive(patronymic) ? applyTable(surname, kSurnameGenitiveMale)
                                         : applyTable(surname, kSurnameGenitiveFemale);
}

QString FirstNameDative(const QString &firstName)
{
    return applyTable(firstName, kFirstNameDative);
}

QString FirstNameGenitive(const QString &firstName)
{
    return applyTable(firstName, kFirstNameGenitive);
}

QString PatronymicDative(const QString &patronymic)
{
    return applyTable(patronymic, kPatronymicDative);
}

QString PatronymicGenitive(const QString &patronymic)
{
    return applyTable(patronymic, kPatronymicGenitive);
}

QString FullNameDative(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(u' '))
        return trimmed;

    constexpr qsizetype kMaxWords = 9;  // three persons of three words
    QStringList words = splitAtBlanks(cleanSeparators(trimmed));
    if (words.size() > kMaxWords)
        words.resize(kMaxWords);
    for (QString &word : words)
        word = cleanWord(word);

    QString result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // A word that was nothing but an unclosed note adds nothing, so a trailing "(..." does not
        // leave a dangling " та " behind.
        if (word.trimmed().isEmpty())
            continue;
        switch (i % 3) {
        case 0: {
            const QString patronymic = i + 2 < words.size() ? words.at(i + 2) : QString();
            if (i > 0)
                result += QStringLiteral(" та ");
            result += SurnameDative(word, patronymic);
            break;
        }
        case 1:
            result += u' ' + FirstNameDative(word);
            break;
        default:
            result += u' ' + PatronymicDative(word);
            break;
        }
    }
    return result;
}

QString FullNameGenitive(const QString &text)
{
    const QStringList words = splitAtBlanks(text);
    // Without a patronymic there is no gender to decline by; the name is kept as typed.
    if (words.size() < 3)
        return text.trimmed();
    return SurnameGenitive(words.at(0), words.at(2)) + u' ' + FirstNameGenitive(words.at(1))
           + u' ' + PatronymicGenitive(words.at(2));
}

QString FamilyInitials(const QString &text, int flag)
{
    // Trimmed first: a stray leading blank would otherwise make the surname empty and turn the
    // surname itself into an initial.
    const QString name = text.trimmed();
    const qsizetype firstBlank = name.indexOf(u' ');
    if (name.indexOf(u'.') == 1 || firstBlank < 0)
        return name;

    const QString surname = name.left(firstBlank);
    QString rest = name.mid(firstBlank + 1).trimmed();
    QString initials;
    if (const qsizetype blank = rest.indexOf(u' '); blank >= 0) {
        initials = rest.left(1) + u'.';
        rest = rest.mid(blank + 1).trimmed();
    } else if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) {
        initials = rest.left(1) + u'.';
        rest = rest.mid(dot + 1).trimmed();
    }
    if (!rest.isEmpty()) {
        if (!initials.isEmpty())
            initials += u' ';
        initials += rest.left(1) + u'.';
    }

    QString result = flag == 0 ? initials + u' ' + surname : surname + u' ' + initials;
    if (result.startsWith(u'.'))
        result.remove(0, 1);
    if (const qsizetype dots = result.indexOf(QStringLiteral("..")); dots >= 0)
        result.remove(dots, 1);
    return result;
}
