#include "journal/frxZovLib.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QJSValue>
#include <QLocale>
#include <QStringList>

#include <array>
#include <cmath>
#include <stdexcept>

#include "core/ZovFunctions.h"
#include "data/register/InvoiceRows.h"
#include "documents/CostFormula.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetRegistry.h"
#include "dataset/SqlBackend.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "report/ScriptWatchdog.h"

namespace {

const QString kCategory = QStringLiteral("ZOV функции");

// The declaration texts as the designer lists them; the help line follows "//".
struct LibraryFunction {
    const char *name;
    const char *text;
};

const std::array<LibraryFunction, 24> kFunctions{{
    {"DateWrite", "Function DateWrite( e: Extended): String //Возвращает дату прописью"},
    {"SumWrite", "Function SumWrite( Summ: Extended; ShowCent: Boolean): String //Возвращает сумму прописью"},
    {"LocateData", "Function LocateData( DataBaseName, FieldName, SeekedText: String): Boolean "
                   "//Выполняет поиск строки в базе данных"},
    {"TxtToInt", "Function TxtToInt( Text: String): Integer //Преобразует текст в целое число"},
    {"TxtToFloat", "Function TxtToFloat( Text: String; DefaultValue: Extended): Extended "
                   "//Преобразует текст в число с плавающей запятой"},
    {"FilterData", "Function FilterData( DataBaseName, FilterText: String): Boolean //Фильтр базы данных"},
    {"QuerySQL", "Function QuerySQL( Text: String): Boolean "
                 "//Выполнение SQL запроса для рабочих баз данных в DM1.QuerySQL"},
    {"RecordCount", "Function RecordCount( DataBaseName: String): Integer "
                    "//Возвращает количество записей в базе данных"},
    {"DataNext", "Function DataNext( DataBaseName: String): Boolean //Перемещение на следующую запись"},
    {"DataPrior", "Function DataPrior( DataBaseName: String): Boolean //Перемещение на предшествующую запись"},
    {"DataEof", "Function DataEof( DataBaseName: String): Boolean //Признак перехода за последнюю запись"},
    {"DataBof", "Function DataBof( DataBaseName: String): Boolean //Признак перехода за первую запись"},
    {"DataFirst", "Function DataFirst( DataBaseName: String): Boolean //Переход на первую запись"},
    {"DataLast", "Function DataLast( DataBaseName: String): Boolean //Переход на последнюю запись"},
    {"GetValue", "Function GetValue( DataBaseName, FieldName: String): Variant //Возвращает значение поля"},
    {"SetValue", "Procedure SetValue( DataBaseName, FieldName: String; Value: Variant) //Присваивает значение поля"},
    {"ShortFamily", "Function ShortFamily( Family: String): String //Возвращает инициалы и фамилию"},
    {"FamilyShort", "Function FamilyShort( Family: String): String //Возвращает фамилию и инициалы"},
    {"Evaluate", "Function Evaluate( Name: String): Variant //Возвращает значение строки"},
    // Documents name a representative in the genitive ("в особі ...") also where none was typed.
    {"FullNameGenitive", "Function FullNameGenitive( Family: String): String //Возвращает ФИО в родительном падеже"},
    // ... and the customer in the dative ("передати її ...") also where none was typed.
    {"FullNameDative", "Function FullNameDative( Family: String): String //Возвращает ФИО в дательном падеже"},
    // A phrase around a number or date the record may lack ("№ ...", "від ...") is left out with it,
    // so that no document prints "дорученням № )".
    {"Phrase", "Function Phrase( Before: String; Value: Variant; After: String): String "
               "//Возвращает Before + Value + After, а для пустого Value пустую строку"},
    // The one rule by which every document of an invoice divides its sum into rows (InvoiceRows).
    {"ParcelRows", "Function ParcelRows: Boolean //Строки документов счёта по участкам: их суммы составляют сумму счёта"},
    {"ParcelSum", "Function ParcelSum( ID_AgrObject: Integer; WithPDV: Boolean): Extended "
                  "//Сумма строки участка в документах счёта, с НДС или без"},
}};

// --- parameter conversions ------------------------------------------------------------------
// Scripts hand over whatever they hold; texts of numbers and dates come out as the program
// writes them (decimal comma, dd.MM.yyyy), so a number passed where a text is expected reads
// the same as the text a user would have typed.

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString toText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLocale().decimalPoint());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    default:
        return v.toString();
    }
}

// Day 0 of the date numbers scripts may pass (the day count the templates have always used).
const QDate kDateZero(1899, 12, 30);

double toNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    if (v.typeId() == QMetaType::QDate)
        return double(kDateZero.daysTo(v.toDate()));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return double(kDateZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    const QString text = v.toString().trimmed();
    bool ok = false;
    double d = QLocale().toDouble(text, &ok);
    if (!ok)
        d = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        throw EConvertError(QStringLiteral("'%1' не є числом").arg(v.toString()).toStdString());
    return d;
}

bool toBoolean(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.isEmpty() || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return toNumber(v) != 0;
}

// A date given as a date, or as a day number (the fraction, the time of day, is dropped).
QDate toDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const double days = std::trunc(toNumber(v));
    // 1 January 0001 to 31 December 9999, the dates a day number can stand for.
    if (days < -693593 || days > 2958465)
        throw EConvertError(QStringLiteral("%1 не є датою").arg(toText(v)).toStdString());
    return kDateZero.addDays(qint64(days));
}

// --- free SQL --------------------------------------------------------------------------------
// QuerySQL runs a template author's text on the user's own connection. It may read and change
// rows, but one call runs one statement, and nothing in it may change the connection itself:
// no attached databases, transaction control, session settings or new routines that could do
// so on a later call. The text is read three ways (SQLite's quoting, PostgreSQL's, and
// PostgreSQL's with backslash escapes in every string) and must be one such statement in each.

enum class SqlLexis { Sqlite, Postgres, PostgresBackslash };

struct SqlShape {
    int end = 0;          // where the first statement ends: its ";" or the end of the text
    bool more = false;    // something other than blanks, comments and ";" follows it
    QString firstWord;    // upper-case
    QStringList names;    // every word and quoted name outside literals, lower-case
    bool unicodeEscape = false;   // U&"..." or U&'...', which spell names the checks cannot see
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Skips a comment at j; false when there is none.
bool skipComment(const QString &s, int &j)
{
    const int n = int(s.size());
    if (j + 1 >= n)
        return false;
    if (s[j] == QLatin1Char('-') && s[j + 1] == QLatin1Char('-')) {
        const int e = int(s.indexOf(QLatin1Char('\n'), j));
        j = e < 0 ? n : e + 1;
        return true;
    }
    if (s[j] == QLatin1Char('/') && s[j + 1] == QLatin1Char('*')) {
        // Not nested: where an engine nests them, a ";" after an inner "*/" is taken as an end
        // of statement, which refuses the text rather than letting one through.
        const int e = int(s.indexOf(QLatin1String("*/"), j + 2));
        j = e < 0 ? n : e + 2;
        return true;
    }
    return false;
}

SqlShape scanSql(const QString &s, SqlLexis lexis)
{
    SqlShape shape;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (skipComment(s, i))
            continue;
        if (c == QLatin1Char(';')) {
            shape.end = i;
            int j = i + 1;
            while (j < n) {
                if (s[j].isSpace() || s[j] == QLatin1Char(';')) {
                    ++j;
                    continue;
                }
                if (skipComment(s, j))
                    continue;
                shape.more = true;
                break;
            }
            return shape;
        }
        if (c == QLatin1Char('\'')) {
            const bool escapeString = lexis != SqlLexis::Sqlite && i > 0
                && (s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e'))
                && (i < 2 || !isWordChar(s[i - 2]));
            const bool backslash = lexis == SqlLexis::PostgresBackslash || escapeString;
            int j = i + 1;
            for (; j < n; ++j) {
                if (backslash && s[j] == QLatin1Char('\\')) {
                    ++j;
                    continue;
                }
                if (s[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        const bool sqliteQuote = lexis == SqlLexis::Sqlite && (c == QLatin1Char('`') || c == QLatin1Char('['));
        if (c == QLatin1Char('"') || sqliteQuote) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString name;
            int j = i + 1;
            for (; j < n; ++j) {
                if (s[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && s[j + 1] == close) {
                        name += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                name += s[j];
            }
            shape.names << name.toLower();
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') && lexis != SqlLexis::Sqlite && (i == 0 || !isWordChar(s[i - 1]))) {
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            if (j < n && s[j] == QLatin1Char('$') && (j == i + 1 || !s[i + 1].isDigit())) {
                const QString tag = s.mid(i, j - i + 1);
                const int e = int(s.indexOf(tag, j + 1));
                i = e < 0 ? n : e + int(tag.size());
                continue;
            }
            i = j;
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isWordChar(s[j]))
                ++j;
            if (j - i == 1 && (c == QLatin1Char('u') || c == QLatin1Char('U')) && j + 1 < n
                && s[j] == QLatin1Char('&') && (s[j + 1] == QLatin1Char('"') || s[j + 1] == QLatin1Char('\'')))
                shape.unicodeEscape = true;
            if (!c.isDigit()) {
                const QString word = s.mid(i, j - i);
                if (shape.firstWord.isEmpty())
                    shape.firstWord = word.toUpper();
                shape.names << word.toLower();
            }
            i = j;
            continue;
        }
        ++i;
    }
    shape.end = n;
    return shape;
}

// The one statement of the text (without its closing ";"); throws when the text is refused.
QString singleStatement(const QString &sql)
{
    static const QStringList statements = {QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                           QStringLiteral("VALUES")};
    // Functions that change the connection's settings from inside a query, or hold a lock on
    // the session after it (which would hold up other workstations' numbering).
    static const QStringList connectionFunctions = {
        QStringLiteral("set_config"), QStringLiteral("load_extension"), QStringLiteral("pg_advisory_lock"),
        QStringLiteral("pg_advisory_lock_shared"), QStringLiteral("pg_try_advisory_lock"),
        QStringLiteral("pg_try_advisory_lock_shared"), QStringLiteral("fts3_tokenizer")};
    const std::array<SqlShape, 3> shapes{scanSql(sql, SqlLexis::Sqlite), scanSql(sql, SqlLexis::Postgres),
                                         scanSql(sql, SqlLexis::PostgresBackslash)};
    for (const SqlShape &shape : shapes) {
        if (shape.more || shape.end != shapes[0].end)
            throw ds::DataSetError(QStringLiteral("QuerySQL: дозволено лише одну інструкцію SQL"));
        if (!statements.contains(shape.firstWord))
            throw ds::DataSetError(QStringLiteral("QuerySQL: дозволено лише запит (SELECT, WITH, VALUES)"));
        if (shape.unicodeEscape)
            throw ds::DataSetError(QStringLiteral("QuerySQL: імена й тексти з U&\"...\" не дозволено"));
        for (const QString &name : connectionFunctions)
            if (shape.names.contains(name))
                throw ds::DataSetError(QStringLiteral("QuerySQL: не можна змінювати з'єднання (%1)").arg(name));
    }
    return sql.left(shapes[0].end);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TfrxZovLib::TfrxZovLib() = default;

TfrxZovLib::~TfrxZovLib()
{
    report::unregisterScriptLibrary(this);
    delete m_engine.data();
}

QList<report::ScriptFunctionInfo> TfrxZovLib::functions() const
{
    QList<report::ScriptFunctionInfo> out;
    for (const LibraryFunction &f : kFunctions) {
        const QString text = QString::fromUtf8(f.text);
        const qsizetype help = text.indexOf(QLatin1String("//"));
        out << report::ScriptFunctionInfo{QString::fromUtf8(f.name), text.left(help).trimmed(),
                                          text.mid(help + 2), kCategory};
    }
    return out;
}

QList<report::ScriptTypeInfo> TfrxZovLib::types() const
{
    using K = report::ScriptValueKind;
    QList<report::ScriptTypeInfo> out;
    const auto add = [&out](std::initializer_list<const char *> names, K kind) {
        for (const char *name : names)
            out << report::ScriptTypeInfo{QString::fromLatin1(name), kind};
    };
    add({"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"}, K::Integer);
    add({"Boolean"}, K::Boolean);
    add({"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"}, K::Float);
    add({"Char"}, K::Char);
    add({"String"}, K::String);
    add({"Variant", "Pointer"}, K::Variant);
    add({"Array"}, K::Array);
    add({"Constructor"}, K::Constructor);
    return out;
}

QList<report::ScriptConstantInfo> TfrxZovLib::constants() const
{
    return {{QStringLiteral("True"), QStringLiteral("Boolean"), true},
            {QStringLiteral("False"), QStringLiteral("Boolean"), false},
            {QStringLiteral("nil"), QStringLiteral("Variant"), 0},
            {QStringLiteral("Null"), QStringLiteral("Variant"), QVariant::fromValue(nullptr)}};
}

QVariant TfrxZovLib::call(const QString &name, const QVariantList &arguments)
{
    const QString n = name.toUpper();
    auto arg = [&](int i) { return arguments.value(i); };
    auto text = [&](int i) { return toText(arguments.value(i)); };

    if (n == QLatin1String("DATEWRITE"))
        return DateWrite(toDate(arg(0)));
    if (n == QLatin1String("SUMWRITE"))
        return SumWrite(toBoolean(arg(1)), toNumber(arg(0)));
    if (n == QLatin1String("LOCATEDATA"))
        return LocateData(text(0), text(1), arg(2));
    if (n == QLatin1String("TXTTOINT"))
        return TxtToInt(text(0));
    if (n == QLatin1String("TXTTOFLOAT"))
        return TxtToFloat(text(0), toNumber(arg(1)));
    if (n == QLatin1String("FILTERDATA"))
        return FilterData(text(0), text(1));
    if (n == QLatin1String("QUERYSQL"))
        return OpenQuerySQL(text(0));
    if (n == QLatin1String("RECORDCOUNT"))
        return RecordCount(text(0));
    if (n == QLatin1String("DATANEXT"))
        return DataNavigate(text(0), 1);
    if (n == QLatin1String("DATAPRIOR"))
        return DataNavigate(text(0), 2);
    if (n == QLatin1String("DATAEOF"))
        return DataNavigate(text(0), 3);
    if (n == QLatin1String("DATABOF"))
        return DataNavigate(text(0), 4);
    if (n == QLatin1String("DATAFIRST"))
        return DataNavigate(text(0), 5);
    if (n == QLatin1String("DATALAST"))
        return DataNavigate(text(0), 6);
    if (n == QLatin1String("GETVALUE"))
        return GetValue(text(0), text(1));
    if (n == QLatin1String("SETVALUE")) {
        SetValue(text(0), text(1), arg(2));
        return {};
    }
    if (n == QLatin1String("SHORTFAMILY"))
        return FamilyInitials(text(0), 0);
    if (n == QLatin1String("FAMILYSHORT"))
        return FamilyInitials(text(0), 1);
    if (n == QLatin1String("EVALUATE"))
        return Evaluate(text(0));
    if (n == QLatin1String("FULLNAMEGENITIVE"))
        return FullNameGenitive(text(0)).trimmed();
    if (n == QLatin1String("FULLNAMEDATIVE"))
        return FullNameDative(text(0)).trimmed();
    if (n == QLatin1String("PHRASE")) {
        const QString value = text(1).trimmed();
        return value.isEmpty() ? QString() : text(0) + value + text(2);
    }
    if (n == QLatin1String("PARCELROWS"))
        return currentInvoiceRows().byParcels();
    if (n == QLatin1String("PARCELSUM"))
        return double(currentInvoiceRows().rowKopecks(arg(0), toBoolean(arg(1)))) / 100.0;
    return {};
}

// --- data sets by name -----------------------------------------------------------------------

InvoiceRows TfrxZovLib::currentInvoiceRows() const
{
    ds::DataSet *invoices = findDataSet(QStringLiteral("dm1.QbAgreement"), false);
    ds::DataSet *parcels = findDataSet(QStringLiteral("dm1.TbAgrObject"), false);
    if (!invoices || !parcels)
        return InvoiceRows(0, 0, {});
    return InvoiceRows(*invoices, *parcels);
}

ds::DataSet *TfrxZovLib::findDataSet(const QString &dataBaseName, bool forFilter) const
{
    const qsizetype dot = dataBaseName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString module = dataBaseName.left(dot).toLower();
    if (module != QLatin1String("dm1") && module != QLatin1String("dm2") && module != QLatin1String("dm4"))
        return nullptr;
    const QString component = dataBaseName.mid(dot + 1);
    if (component.isEmpty())
        return nullptr;
    const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(module, component);
    if (!entry)
        return nullptr;
    // Filters are a feature of the first connection's tables and queries only.
    if (forFilter && entry->kind != ds::DataSetKind::Table && entry->kind != ds::DataSetKind::Query)
        return nullptr;
    return entry->dataSet.data();
}

bool TfrxZovLib::OpenQuerySQL(const QString &sql)
{
    const QString statement = singleStatement(sql);
    const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(QStringLiteral("dm1.QuerySQL"));
    if (!entry)
        return false;
    ds::DataSet &query = *entry->dataSet;
    auto *backend = dynamic_cast<ds::SqlBackend *>(query.backend());
    db::Connection *connection = backend ? &backend->connection() : nullptr;
    if (connection && connection->isOpen() && !connection->dialect().statementOnlyReads(*connection, statement))
        throw ds::DataSetError(QStringLiteral("QuerySQL: дозволено лише запит, що не змінює даних"));
    // Run with the rights of whoever prints: it may reach only the engine's own operators and
    // functions, never one a login made where the engine would take it instead.
    const std::optional<QString> sent = connection ? connection->dialect().outsideText(statement) : statement;
    if (!sent)
        throw ds::DataSetError(QStringLiteral("QuerySQL: запит має вираз, для якого не можна напевно взяти власні оператори "
                                              "сервера бази даних (SIMILAR TO, AT TIME ZONE, OVERLAPS, оператор перед "
                                              "значенням, рядок значень); перепишіть запит без нього"));
    query.close();
    query.setFiltered(false);
    query.setSql(*sent);
    // The rows are all read while the data set opens, so the read-only transaction that keeps
    // the text from writing or changing the connection ends right after it.
    if (connection) {
        // A query is part of the script call that runs it and gets the same bound.
        const int limit = report::ScriptWatchdog::limitsFromSettings().scriptMilliseconds;
        QElapsedTimer clock;
        clock.start();
        try {
            connection->runReadOnly(*sent, [&query] { query.open(); }, limit);
        } catch (const db::DbError &) {
            if (clock.elapsed() < limit)
                throw;
            throw ds::DataSetError(QStringLiteral("QuerySQL: запит виконувався довше за %1 с і його зупинено")
                                       .arg(limit / 1000.0));
        }
    } else {
        query.open();
    }
    return query.isActive();
}

bool TfrxZovLib::FilterData(const QString &dataBaseName, const QString &filterText)
{
    ds::DataSet *set = findDataSet(dataBaseName, true);
    if (!set)
        return false;
    // Parsed by the data-set layer and evaluated on the rows it holds; never part of any SQL.
    set->setFilterText(filterText);
    set->setFiltered(!filterText.trimmed().isEmpty());
    return false;
}

int TfrxZovLib::RecordCount(const QString &dataBaseName)
{
    ds::DataSet *set = findDataSet(dataBaseName, false);
    return set ? set->recordCount() : 0;
}

bool TfrxZovLib::DataNavigate(const QString &dataBaseName, int code)
{
    ds::DataSet *set = findDataSet(dataBaseName, false);
    if (!set)
        return false;
    switch (code) {
    case 1:
        set->next();
        break;
    case 2:
        set->prior();
        break;
    case 3:
        return set->eof();
    case 4:
        return set->bof();
    case 5:
        set->first();
        break;
    case 6:
        set->last();
        break;
    default:
        break;
    }
    return false;
}

QVariant TfrxZovLib::GetValue(const QString &dataBaseName, const QString &fieldName)
{
    ds::DataSet *set = findDataSet(dataBaseName, false);
    ds::Field *field = set ? set->findField(fieldName) : nullptr;
    if (!field)
        return false;
    return field->value();
}

void TfrxZovLib::SetValue(const QString &dataBaseName, const QString &fieldName, const QVariant &value)
{
    ds::DataSet *set = findDataSet(dataBaseName, false);
    ds::Field *field = set ? set->findField(fieldName) : nullptr;
    // An empty data set has no record to change: editing it would append one.
    if (!field || (!set->isEditing() && set->isEmpty()))
        return;
    const bool wasEditing = set->isEditing();
    set->edit();
    try {
        field->setValue(value);
        set->post();
    } catch (...) {
        // The report stops with the error; a shared data set must not be left holding the
        // script's unposted value for the next window that moves it to post.
        if (!wasEditing && set->isEditing()) {
            try {
                set->cancel();
            } catch (...) {
            }
        }
        throw;
    }
}

bool TfrxZovLib::LocateData(const QString &dataBaseName, const QString &fieldName, const QVariant &value)
{
    ds::DataSet *set = findDataSet(dataBaseName, false);
    if (!set)
        return false;
    return set->locate(fieldName, value, ds::CaseInsensitive);
}

QVariant TfrxZovLib::Evaluate(const QString &expression)
{
    // The estimate's note formulas are written in the cost arithmetic ("2^3" a power, "min(n;2)"),
    // which a script would read otherwise or not at all; any other text is a script expression.
    if (const std::optional<double> cost = costformula::Evaluate(expression))
        return *cost;
    if (m_evaluator)
        return m_evaluator(expression);
    if (!m_engine)
        m_engine = new QJSEngine(QCoreApplication::instance());
    const QJSValue result = m_engine->evaluate(expression);
    if (result.isError()) {
        if (result.errorType() == QJSValue::SyntaxError)
            return result.toString();
        throw std::runtime_error(result.toString().toStdString());
    }
    return result.toVariant();
}

TfrxZovLib &FrxZovLib()
{
    // The list first, so it is still there when the library unregisters at exit.
    (void)report::scriptLibraries();
    static TfrxZovLib library;
    return library;
}

TfrxZovLib &RegisterFrxZovLib()
{
    TfrxZovLib &library = FrxZovLib();
    report::registerScriptLibrary(&library);
    return library;
}
