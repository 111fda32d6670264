/*
 * Runs report scripts and expressions in one QJSEngine. The constructor evaluates a JavaScript
 * prelude, binds it to a HostBridge, and installs global getters for data sets, variables, Page
 * and TotalPages, along with module objects, library constants and library functions. compile
 * turns each template expression into a CompiledExpression. That is either a direct field,
 * variable, aggregate or page reference, or a wrapped script function, and evaluate dispatches on
 * that kind. C++ exceptions raised inside script calls are turned into engine errors by the bridge
 * and proxies, and raise turns engine errors back into ScriptError. setVariables must come before
 * compiling any expression that names a variable, because variableIndex only finds names already
 * set.
 */
#include "ScriptHost.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <exception>

#include "dataset/DataSet.h"
#include "dataset/DataSetRegistry.h"
#include "db/DbError.h"
#include "report/DisplayFormat.h"
#include "report/ReportError.h"
#include "report/ScriptFunctionLibrary.h"
#include "report/ScriptWatchdog.h"

namespace report {

namespace {

// Helpers every report script gets. Data-set objects answer their methods and otherwise read the
// field of that name; a value thrown that is no Error becomes one, so that the host can tell a
// failure from a result.
const char kPrelude[] = R"JS(
(function (g, h) {
  var methods = { first: 1, next: 1, prior: 1, last: 1, eof: 1, bof: 1, recordCount: 1, isEmpty: 1,
                  value: 1, displayText: 1 };
  g.__wrapDataSet = function (p) {
    return new Proxy(p, { get: function (t, k) {
      if (typeof k !== 'string') return undefined;
      if (methods[k] === 1) return function () { return t[k].apply(t, arguments); };
      return t.value(k);
    }});
  };
  g.__getter = function (name, fn) { Object.defineProperty(g, name, { get: fn, configurable: true }); };
  g.__library = function (index, name) {
    g[name] = function () { return h.callLibrary(index, name, Array.prototype.slice.call(arguments)); };
  };
  g.__module = function (m) {
    g[m] = new Proxy({}, { get: function (t, k) { return typeof k === 'string' ? h.ds(m + '.' + k) : undefined; } });
  };
  g.__callEvent = function (fn, sender) {
    try { return fn(sender); } catch (e) { if (e instanceof Error) throw e; throw new Error(String(e)); }
  };
  g.__h = h;
  g.FormatFloat = function (f, v) { return h.formatFloat(String(f), v); };
  g.FormatDateTime = function (f, v) { return h.formatDateTime(String(f), v); };
  g.__getter('Page', function () { return h.page(); });
  g.__getter('TotalPages', function () { return h.totalPages(); });
  g.__constant = function (name, value) {
    Object.defineProperty(g, name, { value: value, writable: false, configurable: true });
  };
})
)JS";

// Only names that can be written as bare JavaScript identifiers become globals. The name is also
// spliced into generated source at the data-set getter, and this match guarantees it holds no
// quote.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_$][\\p{L}\\p{N}_$]*$"));
    return re.match(name).hasMatch();
}

// Converts a constant to its declared kind, for example "5" of an Integer type to 5 as qlonglong.
// Null stays null, and other kinds pass through unchanged.
QVariant ofKind(const QVariant &value, ScriptValueKind kind)
{
    if (value.isNull())
        return value;
    switch (kind) {
    case ScriptValueKind::Integer:
        return value.toLongLong();
    case ScriptValueKind::Boolean:
        return value.toBool();
    case ScriptValueKind::Float:
        return value.toDouble();
    case ScriptValueKind::Char:
    case ScriptValueKind::String:
        return value.toString();
    default:
        return value;
    }
}

// The bare message: the host adds where it happened once the error leaves the script.
QString errorText(const std::exception &e)
{
    // The first matching exception type supplies its own message; any other std::exception falls
    // back to what().
    if (const auto *s = dynamic_cast<const ScriptError *>(&e))
        return s->scriptMessage();
    if (const auto *r = dynamic_cast<const ReportError *>(&e))
        return r->message();
    if (const auto *d = dynamic_cast<const ds::DataSetError *>(&e))
        return d->message();
    if (const auto *b = dynamic_cast<const db::DbError *>(&e))
        return b->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// The script's way into the host. Every method catches what the host throws and hands it to the
// script engine as a script error: C++ exceptions must never unwind through the engine.
class HostBridge : public QObject {
    Q_OBJECT
public:
    explicit HostBridge(ScriptHost &host) : m_host(host) {}

    Q_INVOKABLE QJSValue f(int index)
    {
        try {
            // An empty source is passed, so a field error raised here carries no object name.
            return m_host.toScript(m_host.fieldValue(index, {}));
        } catch (const std::exception &e) {
            m_host.m_engine->throwError(errorText(e));
            return {};
        }
    }
    Q_INVOKABLE QJSValue v(int index)
    {
        try {
            return m_host.toScript(m_host.variableValue(index));
        } catch (const std::exception &e) {
            m_host.m_engine->throwError(errorText(e));
            return {};
        }
    }
    // Reads the current sum or row count, which addRow maintains.
    Q_INVOKABLE QJSValue a(int index) { return m_host.toScript(m_host.aggregateValue(index)); }
    Q_INVOKABLE QJSValue ds(const QString &name)
    {
        try {
            return m_host.dataSetValue(name);
        } catch (const std::exception &e) {
            m_host.m_engine->throwError(errorText(e));
            return {};
        }
    }
    Q_INVOKABLE int page() const { return m_host.m_page; }
    Q_INVOKABLE int totalPages() const { return m_host.m_totalPages; }
    Q_INVOKABLE int line() const { return m_host.m_line; }
    Q_INVOKABLE QString formatFloat(const QString &format, const QJSValue &value)
    {
        return report::formatFloat(format, value.toNumber());
    }
    Q_INVOKABLE QString formatDateTime(const QString &format, const QJSValue &value)
    {
        return report::formatDateTime(format, value.toVariant().toDateTime());
    }
    Q_INVOKABLE QJSValue callLibrary(int index, const QString &name, const QVariantList &arguments)
    {
        // The index is fixed when __library installs the function, and it refers to m_libraries as
        // copied at construction.
        if (index < 0 || index >= m_libraries.size()) {
            m_host.m_engine->throwError(QStringLiteral("Бібліотеку функції \"%1\" вилучено").arg(name));
            return {};
        }
        try {
            // Library results go through toScript, so dates and nulls map the same way as field
            // values.
            return m_host.toScript(m_libraries[index]->call(name, arguments));
        } catch (const std::exception &e) {
            m_host.m_engine->throwError(errorText(e));
            return {};
        }
    }

    // Indexes into this list are baked into the prelude's library wrappers, so the list must keep
    // its order.
    QList<ScriptFunctionLibrary *> m_libraries;

private:
    ScriptHost &m_host;
};

// A data set as the script sees it (wrapped in a Proxy that reads fields by name).
class DataSetProxy : public QObject {
    Q_OBJECT
public:
    DataSetProxy(ScriptHost &host, ds::DataSet *dataSet, const QString &name)
        : m_host(host), m_dataSet(dataSet), m_name(name) {}

    Q_INVOKABLE QJSValue value(const QString &field)
    {
        // The field is looked up by name on each call, so a missing field becomes a script error
        // at the point of use.
        return guarded([&] { return m_host.toScript(requireField(field).value()); });
    }
    Q_INVOKABLE QJSValue displayText(const QString &field)
    {
        return guarded([&] { return QJSValue(requireField(field).displayText()); });
    }
    Q_INVOKABLE void first() { guarded([&] { set().first(); return QJSValue(); }); }
    Q_INVOKABLE void next() { guarded([&] { set().next(); return QJSValue(); }); }
    Q_INVOKABLE void prior() { guarded([&] { set().prior(); return QJSValue(); }); }
    Q_INVOKABLE void last() { guarded([&] { set().last(); return QJSValue(); }); }
    // When the call fails, the engine already holds the thrown error, and the fallback undefined
    // converts to false here.
    Q_INVOKABLE bool eof() { return guarded([&] { return QJSValue(set().eof()); }).toBool(); }
    Q_INVOKABLE bool bof() { return guarded([&] { return QJSValue(set().bof()); }).toBool(); }
    Q_INVOKABLE int recordCount() { return guarded([&] { return QJSValue(set().recordCount()); }).toInt(); }
    Q_INVOKABLE bool isEmpty() { return guarded([&] { return QJSValue(set().isEmpty()); }).toBool(); }

private:
    ds::DataSet &set()
    {
        // m_dataSet is a QPointer, so it becomes null once the data set is destroyed.
        if (!m_dataSet)
            throw ReportError(QStringLiteral("Набір даних \"%1\" вже не існує").arg(m_name));
        return *m_dataSet;
    }
    ds::Field &requireField(const QString &field)
    {
        ds::Field *f = set().findField(field);
        if (!f)
            throw ReportError(QStringLiteral("Поле \"%1\" не знайдено в наборі даних \"%2\"").arg(field, m_name));
        return *f;
    }
    template <typename F>
    QJSValue guarded(F fn)
    {
        try {
            // Catches only std::exception and its subclasses; each one becomes a script error with
            // errorText's message.
            return fn();
        } catch (const std::exception &e) {
            m_host.m_engine->throwError(errorText(e));
            return {};
        }
    }

    ScriptHost &m_host;
    QPointer<ds::DataSet> m_dataSet;
    QString m_name;
};

ScriptHost::ScriptHost() : m_engine(std::make_unique<QJSEngine>())
{
    auto bridge = std::make_unique<HostBridge>(*this);
    // A raw pointer is kept for friends, and ownership moves to m_owned below, where it lives
    // until after the engine is reset.
    m_bridge = bridge.get();
    m_bridge->m_libraries = scriptLibraries();
    // C++ ownership stops the engine's garbage collector from deleting the bridge.
    QJSEngine::setObjectOwnership(m_bridge, QJSEngine::CppOwnership);
    QJSValue global = m_engine->globalObject();
    // The prelude evaluates to a function expression, and it is called with the global object as g
    // and the bridge as h.
    const QJSValue prelude = m_engine->evaluate(QString::fromUtf8(kPrelude), QStringLiteral("prelude"));
    prelude.call({global, m_engine->newQObject(m_bridge)});
    m_owned.push_back(std::move(bridge));
    // Cached so that callFunction can route each event through the prelude's error wrapper.
    m_callEvent = global.property(QStringLiteral("__callEvent"));

    // Data sets by their report names and by module ("dm1.QbAgreement"), read when first used.
    const ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    const QJSValue getter = global.property(QStringLiteral("__getter"));
    for (const QString &name : registry.reportNames()) {
        if (!isIdentifier(name))
            continue;
        // Each getter resolves its data set only when the script first reads the name, and
        // dataSetValue then caches the wrapper.
        const QJSValue fn = m_engine->evaluate(QStringLiteral("(function () { return __h.ds(%1); })")
                                                   .arg(QStringLiteral("'") + name + QStringLiteral("'")));
        getter.call({QJSValue(name), fn});
    }
    QStringList modules;
    // Module names are deduplicated without regard to case, and the first spelling seen is kept.
    for (const auto &entry : registry.entries())
        if (!modules.contains(entry.module, Qt::CaseInsensitive) && isIdentifier(entry.module))
            modules << entry.module;
    const QJSValue module = global.property(QStringLiteral("__module"));
    for (const QString &m : modules)
        module.call({QJSValue(m)});

    // Every library's constants, held as their type says, then its functions by their names.
    const QJSValue constant = global.property(QStringLiteral("__constant"));
    for (ScriptFunctionLibrary *lib : std::as_const(m_bridge->m_libraries)) {
        const QList<ScriptTypeInfo> types = lib->types();
        for (const ScriptConstantInfo &c : lib->constants()) {
            if (!isIdentifier(c.name))
                continue;
            QVariant value = c.value;
            // The loop does not stop at the first match, so when several types match, the last one
            // decides the conversion. A constant with no matching type keeps its raw value.
            for (const ScriptTypeInfo &t : types)
                if (t.name.compare(c.type, Qt::CaseInsensitive) == 0)
                    value = ofKind(c.value, t.kind);
            // __constant makes the global read-only but still configurable.
            constant.call({QJSValue(c.name), toScript(value)});
        }
    }
    const QJSValue library = global.property(QStringLiteral("__library"));
    // The library's position in the list is passed, so callLibrary can find it again. A later
    // library's function replaces an earlier one that has the same name.
    for (int i = 0; i < m_bridge->m_libraries.size(); ++i)
        for (const ScriptFunctionInfo &info : m_bridge->m_libraries[i]->functions())
            if (isIdentifier(info.name))
                library.call({QJSValue(i), QJSValue(info.name)});
}

ScriptHost::~ScriptHost()
{
    // Every QJSValue is dropped before the engine is destroyed. m_owned is declared first, so it
    // is destroyed last, after the engine.
    m_dataSets.clear();
    m_objects.clear();
    m_callEvent = QJSValue();
    for (Variable &v : m_variables)
        v.compiled.function = QJSValue();
    for (Aggregate &a : m_aggregates)
        a.compiled.function = QJSValue();
    m_engine.reset();
}

void ScriptHost::setVariables(const QList<ReportVariable> &variables)
{
    const QJSValue getter = m_engine->globalObject().property(QStringLiteral("__getter"));
    for (const ReportVariable &rv : variables) {
        // Names are matched without regard to case, so "Total" and "TOTAL" share one slot. A
        // repeated name keeps its index, takes the new expression, and is recompiled on its next
        // use.
        const QString key = rv.name.toLower();
        int index = m_variableIndex.value(key, -1);
        if (index < 0) {
            index = int(m_variables.size());
            m_variables.push_back({});
            m_variableIndex.insert(key, index);
        }
        Variable &v = m_variables[std::size_t(index)];
        v.name = rv.name;
        v.expression = rv.expression;
        v.ready = false;
        if (isIdentifier(rv.name)) {
            // The getter is bound to the index, not the name, so it stays valid when the variable
            // is redefined.
            const QJSValue fn = m_engine->evaluate(QStringLiteral("(function () { return __h.v(%1); })").arg(index));
            getter.call({QJSValue(rv.name), fn});
        }
    }
}

void ScriptHost::addObject(ReportObjectProxy *object)
{
    // Unnamed objects and names that are not identifiers stay unreachable from the script.
    if (object->objectName().isEmpty() || !isIdentifier(object->objectName()))
        return;
    m_engine->globalObject().setProperty(object->objectName(), objectValue(object));
}

QJSValue ScriptHost::objectValue(ReportObjectProxy *object)
{
    // Each proxy maps to one wrapper, so the script always sees the same object for it.
    auto it = m_objects.constFind(object);
    if (it != m_objects.constEnd())
        return *it;
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    const QJSValue value = m_engine->newQObject(object);
    m_objects.insert(object, value);
    return value;
}

void ScriptHost::runScript(const QString &script)
{
    // A script that is only whitespace is not evaluated.
    if (script.trimmed().isEmpty())
        return;
    QStringList trace;
    QJSValue result;
    {
        // The guard covers only the evaluation, so the error handling below runs unwatched.
        ScriptCallGuard guard(m_watchdog);
        result = m_engine->evaluate(script, QStringLiteral("script"), 1, &trace);
    }
    // A non-empty trace also marks an uncaught exception whose result is not an Error object.
    if (!result.isError() && trace.isEmpty())
        return;
    // A script stopped by the watchdog reports the watchdog's reason instead of the engine's
    // error.
    throwIfStopped();
    int line = result.isError() ? result.property(QStringLiteral("lineNumber")).toInt() : 0;
    if (line <= 0 && !trace.isEmpty()) {
        // "%entry:2:-1:file:script": function, line, column, file
        const QStringList parts = trace.first().split(QLatin1Char(':'));
        if (parts.size() > 1)
            line = parts[1].toInt();
    }
    throw ScriptError(result.toString(), line);
}

ExpressionRefs ScriptHost::refs(const QString &source, bool allowAggregates)
{
    ExpressionRefs r;
    // Each callback captures source, so translation errors name the object they belong to.
    r.field = [this, source](const QString &dataSet, const QString &field) { return fieldIndex(dataSet, field, source); };
    r.variable = [this, source](const QString &name) { return variableIndex(name, source); };
    if (allowAggregates) {
        // Each aggregate call in an expression gets its own entry, even when identical to another.
        // A SUM argument is compiled without aggregates, so aggregates cannot nest.
        r.aggregate = [this, source](bool count, const QString &argument, const QString &band) {
            Aggregate a;
            a.count = count;
            a.argument = argument;
            a.band = band;
            a.source = source;
            if (!count)
                a.compiled = compile(argument, source, false);
            m_aggregates.push_back(a);
            return int(m_aggregates.size()) - 1;
        };
    }
    return r;
}

int ScriptHost::fieldIndex(const QString &dataSet, const QString &field, const QString &source)
{
    // A newline cannot occur in either name, so "a\nb" identifies exactly one data set and field
    // pair. Repeated references share one index.
    const QString key = dataSet.toLower() + QLatin1Char('\n') + field.toLower();
    const auto it = m_fieldIndex.constFind(key);
    if (it != m_fieldIndex.constEnd())
        return *it;
    ds::DataSet *set = nullptr;
    try {
        set = findDataSet(dataSet);
    } catch (const ReportError &e) {
        // Only the data set is checked here; a missing field is reported by fieldValue when it is
        // evaluated.
        throw ScriptError(e.message(), 0, source);
    }
    m_fields.push_back({dataSet, field, set});
    const int index = int(m_fields.size()) - 1;
    m_fieldIndex.insert(key, index);
    return index;
}

int ScriptHost::variableIndex(const QString &name, const QString &source)
{
    const int index = m_variableIndex.value(name.toLower(), -1);
    if (index < 0)
        throw ScriptError(QStringLiteral("змінну \"%1\" не знайдено").arg(name), 0, source);
    return index;
}

ds::DataSet *ScriptHost::findDataSet(const QString &name)
{
    const ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    // A report name is tried before a registry entry name.
    ds::DataSet *set = registry.findReport(name);
    if (!set) {
        if (const auto *entry = registry.find(name))
            set = entry->dataSet;
    }
    if (!set)
        throw ReportError(QStringLiteral("Набір даних \"%1\" не знайдено").arg(name));
    return set;
}

std::vector<ds::DataSet *> ScriptHost::fieldDataSets() const
{
    std::vector<ds::DataSet *> sets;
    // Destroyed data sets are skipped, and each remaining set appears once, in order of first use.
    for (const FieldRef &ref : m_fields)
        if (ref.dataSet && std::find(sets.begin(), sets.end(), ref.dataSet.data()) == sets.end())
            sets.push_back(ref.dataSet.data());
    return sets;
}

QVariant ScriptHost::fieldValue(int index, const QString &source)
{
    const FieldRef &ref = m_fields.at(std::size_t(index));
    if (!ref.dataSet)
        throw ScriptError(QStringLiteral("набір даних \"%1\" вже не існує").arg(ref.dataSetName), 0, source);
    // The field is looked up by name on every evaluation, so a data set reopened with different
    // fields is still read correctly.
    const ds::Field *f = ref.dataSet->findField(ref.fieldName);
    if (!f)
        throw ScriptError(QStringLiteral("поле \"%1\" не знайдено в наборі даних \"%2\"").arg(ref.fieldName, ref.dataSetName),
                          0, source);
    return f->value();
}

QVariant ScriptHost::variableValue(int index)
{
    Variable &v = m_variables.at(std::size_t(index));
    // A variable reached again while it is being evaluated, as when A uses B and B uses A, fails
    // instead of recursing without end.
    if (v.evaluating)
        throw ScriptError(QStringLiteral("змінна \"%1\" посилається сама на себе").arg(v.name), 0, v.name);
    if (!v.ready) {
        // Compiled on first use, after every variable is known. An empty expression compiles to ''
        // and yields an empty string.
        v.compiled = compile(v.expression.trimmed().isEmpty() ? QStringLiteral("''") : v.expression, v.name, false);
        v.ready = true;
    }
    v.evaluating = true;
    try {
        const QVariant value = evaluate(v.compiled);
        v.evaluating = false;
        return value;
    } catch (...) {
        // The flag is cleared on failure too, so a later evaluation is not mistaken for
        // self-reference.
        v.evaluating = false;
        throw;
    }
}

QVariant ScriptHost::aggregateValue(int index) const
{
    const Aggregate &a = m_aggregates.at(std::size_t(index));
    // COUNT gives the number of rows as an int; SUM gives the running total as a double.
    return a.count ? QVariant(a.rows) : QVariant(a.sum);
}

void ScriptHost::addRow(Aggregate &aggregate)
{
    // Every row is counted, even for SUM, and even when its value is null.
    ++aggregate.rows;
    if (aggregate.count)
        return;
    const QVariant v = evaluate(aggregate.compiled);
    // Null or undefined results add nothing to the sum.
    if (v.isValid() && !v.isNull())
        aggregate.sum += v.toDouble();
}

QJSValue ScriptHost::dataSetValue(const QString &name)
{
    // Cached by lower-case name, so "FbAgreement" and "fbagreement" share one proxy.
    const QString key = name.toLower();
    const auto it = m_dataSets.constFind(key);
    if (it != m_dataSets.constEnd())
        return *it;
    // Throws ReportError when nothing has the name; HostBridge::ds turns it into a script error.
    ds::DataSet *set = findDataSet(name);
    auto proxy = std::make_unique<DataSetProxy>(*this, set, name);
    QJSEngine::setObjectOwnership(proxy.get(), QJSEngine::CppOwnership);
    const QJSValue wrapped =
        m_engine->globalObject().property(QStringLiteral("__wrapDataSet")).call({m_engine->newQObject(proxy.get())});
    m_owned.push_back(std::move(proxy));
    m_dataSets.insert(key, wrapped);
    return wrapped;
}

QJSValue ScriptHost::toScript(const QVariant &value)
{
    // An invalid QVariant maps to undefined and a null one maps to null, so the script can tell a
    // missing value from an empty one.
    if (!value.isValid())
        return QJSValue(QJSValue::UndefinedValue);
    if (value.isNull())
        return QJSValue(QJSValue::NullValue);
    // A date is midnight of the program's own day, whatever the time zone.
    if (value.typeId() == QMetaType::QDate)
        return m_engine->toScriptValue(QDateTime(value.toDate(), QTime(0, 0)));
    return m_engine->toScriptValue(value);
}

void ScriptHost::throwIfStopped() const
{
    if (m_watchdog && m_watchdog->stopped())
        throw ReportError(m_watchdog->stopMessage());
}

void ScriptHost::raise(const QJSValue &error, const QString &source)
{
    // Checked first, so an error caused by the watchdog stopping the script reports the watchdog's
    // reason.
    throwIfStopped();
    int line = error.property(QStringLiteral("lineNumber")).toInt();
    if (error.property(QStringLiteral("fileName")).toString().endsWith(QLatin1String("prelude"))) {
        // Raised inside the prelude's helpers (a field the data set lacks, a value thrown that
        // was no Error): the line that counts is the caller's. Frames read "fn@file:name:line".
        static const QRegularExpression frame(QStringLiteral("@(.*):(\\d+)$"));
        line = 0;
        // The first frame outside the prelude gives the line. For "fn@prelude:12" followed by
        // "x@script:3", the line is 3. Without such a frame, it is 0.
        for (const QString &f : error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'))) {
            const auto m = frame.match(f);
            if (m.hasMatch() && !m.captured(1).endsWith(QLatin1String("prelude"))) {
                line = m.captured(2).toInt();
                break;
            }
        }
    }
    throw ScriptError(error.toString(), line, source);
}

CompiledExpression ScriptHost::compile(const QString &expression, const QString &source, bool allowAggregates)
{
    // Aggregates are resolved during translation, through the callbacks that refs returns.
    const TranslatedExpression t = translateExpression(expression, refs(source, allowAggregates), source);
    CompiledExpression c;
    c.kind = t.kind;
    c.index = t.index;
    c.pageDependent = t.pageDependent;
    c.source = source;
    // "fbAgreement.Score_Num": a field when the chain names a data set.
    if (t.kind == TranslatedExpression::Kind::Script && t.memberChain.size() >= 2) {
        // All links but the last name the data set. ["dm1","QbAgreement","X"] gives set
        // "dm1.QbAgreement" and field "X".
        const QString set = t.memberChain.mid(0, t.memberChain.size() - 1).join(QLatin1Char('.'));
        const ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
        if (registry.findReport(set) || registry.find(set)) {
            c.kind = TranslatedExpression::Kind::Field;
            c.index = fieldIndex(set, t.memberChain.last(), source);
            return c;
        }
    }
    if (c.kind == TranslatedExpression::Kind::Script) {
        // The newline before ")" keeps a trailing // comment in the expression from swallowing the
        // closing parenthesis. The catch turns values thrown that are not Errors into Errors.
        const QString js = QStringLiteral("(function () { try { return (%1\n); } catch (e) { if (e instanceof Error) throw e; "
                                          "throw new Error(String(e)); } })")
                               .arg(t.js);
        c.function = m_engine->evaluate(js, source);
        // A syntax error comes back as an error value instead of a function, and it is reported
        // with the object's name.
        if (c.function.isError())
            raise(c.function, source);
    }
    return c;
}

QVariant ScriptHost::evaluate(const CompiledExpression &e)
{
    switch (e.kind) {
    case TranslatedExpression::Kind::Field:
        return fieldValue(e.index, e.source);
    case TranslatedExpression::Kind::Variable:
        return variableValue(e.index);
    case TranslatedExpression::Kind::Aggregate:
        return aggregateValue(e.index);
    case TranslatedExpression::Kind::Page:
        return m_page;
    case TranslatedExpression::Kind::TotalPages:
        return m_totalPages;
    case TranslatedExpression::Kind::Script:
        break;
    }
    QJSValue result;
    {
        ScriptCallGuard guard(m_watchdog);
        // Called with no arguments and no this, under the watchdog for the call alone.
        result = e.function.call();
    }
    if (result.isError())
        raise(result, e.source);
    // Script results are converted with the engine's own QVariant mapping; no dates are adjusted.
    return result.toVariant();
}

QString ScriptHost::evaluateText(const CompiledExpression &e, const QString &displayFormat)
{
    if (e.kind == TranslatedExpression::Kind::Field && displayFormat.isEmpty()) {
        const FieldRef &ref = m_fields.at(std::size_t(e.index));
        // When the data set is gone or the field is missing, the code falls through to evaluate,
        // which reports the error.
        if (ref.dataSet)
            if (const ds::Field *f = ref.dataSet->findField(ref.fieldName))
                return f->displayText();
    }
    return formatValue(evaluate(e), displayFormat);
}

QVariant ScriptHost::evaluate(const QString &expression, const QString &source)
{
    // Compiles again on every call; nothing is cached.
    return evaluate(compile(expression, source, false));
}

void ScriptHost::callFunction(const QString &name, ReportObjectProxy *sender)
{
    const QJSValue fn = m_engine->globalObject().property(name);
    // Only callable globals qualify, so a global that holds a value and not a function is reported
    // as not found.
    if (!fn.isCallable())
        throw ScriptError(QStringLiteral("функцію \"%1\" не знайдено").arg(name), 0);
    QJSValue result;
    {
        ScriptCallGuard guard(m_watchdog);
        // A null sender passes undefined. __callEvent rethrows values that are not Errors as
        // Errors, so raise always gets an Error.
        result = m_callEvent.call({fn, sender ? objectValue(sender) : QJSValue()});
    }
    if (result.isError())
        raise(result, {});
}

}  // namespace report

#include "ScriptHost.moc"
