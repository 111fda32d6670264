// The preparation's walk over the data: each data band's rows with their groups, headers,
// footers and details, the page-count texts filled in at the end, and the run as a whole.

#include "ReportEngine.h"

#include <algorithm>
#include <functional>

#include "dataset/DataSet.h"
#include "report/ReportEngineImpl.h"

namespace report {

namespace engine {

namespace {

int masterDepth(ds::DataSet *set)
{
    int depth = 0;
    for (ds::DataSet *m = set->master(); m && depth < 64; m = m->master())
        ++depth;
    return depth;
}

// Keeps the data sets' records and windows as they were: bookmarks taken and controls disabled
// on the way in, given back on the way out, masters before their details (a detail's rows change
// with its master's record).
class DataSetGuard {
public:
    void add(ds::DataSet *set)
    {
        for (const Saved &s : m_saved)
            if (s.set == set)
                return;
        set->disableControls();
        m_saved.push_back({set, set->bookmark(), masterDepth(set)});
    }

    ~DataSetGuard()
    {
        std::vector<Saved> order = m_saved;
        std::stable_sort(order.begin(), order.end(), [](const Saved &a, const Saved &b) { return a.depth < b.depth; });
        for (const Saved &s : order) {
            if (!s.set || !s.mark.valid || !s.set->isActive())
                continue;
            try {
                s.set->gotoBookmark(s.mark);
            } catch (...) {
                // A record that cannot be reached again (deleted by the script) leaves the data
                // set where it is; the report's own error, if any, is the one to report.
            }
        }
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            if (it->set)
                it->set->enableControls();
    }

private:
    struct Saved {
        QPointer<ds::DataSet> set;
        ds::Bookmark mark;
        int depth = 0;
    };
    std::vector<Saved> m_saved;
};

// Opens a closed data set a band runs over; it stays open afterwards, as the data modules'
// report data sets always did.
void collect(RtBand &data, DataSetGuard &guard)
{
    if (!data.dataSet->isActive())
        data.dataSet->open();
    guard.add(data.dataSet);
    for (RtBand *d : data.details)
        collect(*d, guard);
}

// What the report prints is what the database holds: each data set it reads that another
// workstation changed since it was read is read again, masters before their details (a master's
// record read again may move them). A band over all rows reads them all again; a record printed
// on its own (a band over the current record, a field outside any band) is read again alone.
void readChangedElsewhere(const std::vector<RtPage> &pages, const std::vector<ds::DataSet *> &fieldSets)
{
    std::vector<std::pair<ds::DataSet *, bool>> sets;   // the set, whether all its rows print
    const auto note = [&sets](ds::DataSet *set, bool allRows) {
        for (auto &[known, all] : sets)
            if (known == set) {
                all = all || allRows;
                return;
            }
        sets.emplace_back(set, allRows);
    };
    std::function<void(const RtBand &)> walk = [&](const RtBand &band) {
        if (band.dataSet)
            note(band.dataSet, !band.def->currentRecordOnly);
        for (const RtBand *d : band.details)
            walk(*d);
    };
    for (const RtPage &p : pages)
        for (const RtBand *m : p.masters)
            walk(*m);
    for (ds::DataSet *set : fieldSets)
        note(set, false);
    std::stable_sort(sets.begin(), sets.end(),
                     [](const auto &a, const auto &b) { return masterDepth(a.first) < masterDepth(b.first); });
    for (const auto &[set, allRows] : sets) {
        if (!set->isActive())
            continue;
        if (allRows)
            set->refreshIfChangedElsewhere();
        else
            set->refreshRecordIfChangedElsewhere();
    }
}

}  // namespace

Preparation::Preparation(const ReportTemplate &t, const QList<ReportVariable> &v) : tmpl(t), variables(v)
{
    host.setWatchdog(&watchdog);
}

void Preparation::printFooters(RtBand &data, std::size_t from)
{
    for (std::size_t i = data.groups.size(); i-- > from;) {
        RtBand *g = data.groups[i];
        std::erase(reprint, g);
        printBand(g->footer);
        if (g->keeping) {
            g->keeping = false;
            endKeep();
        }
    }
}

// `header`: the data header just printed, waiting for its first row.
void Preparation::row(RtBand &data, bool firstRow, RtBand *header)
{
    host.setLine(++data.line);
    // A header never stays alone at the foot of a page: it is kept with the row after it.
    int headersWaiting = header ? 1 : 0;
    std::vector<RtBand *> repeatAfterRow;
    if (header && header->def->reprintOnNewPage)
        repeatAfterRow.push_back(header);
    if (!data.groups.empty()) {
        std::vector<QVariant> values;
        values.reserve(data.groups.size());
        for (RtBand *g : data.groups)
            values.push_back(host.evaluate(g->condition));
        std::size_t changed = data.groups.size();
        if (firstRow) {
            changed = 0;
        } else {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (!(values[i] == data.groups[i]->lastValue)) {
                    changed = i;
                    break;
                }
        }
        if (changed < data.groups.size()) {
            if (!firstRow) {
                // Footers show the last record of their group.
                data.dataSet->prior();
                printFooters(data, changed);
                data.dataSet->next();
            }
            for (std::size_t i = changed; i < data.groups.size(); ++i) {
                RtBand *g = data.groups[i];
                g->lastValue = values[i];
                for (int k : g->resets)
                    host.aggregates()[std::size_t(k)].reset();
                if (g->def->keepTogether) {
                    startKeep();
                    g->keeping = true;
                }
                startKeep();
                ++headersWaiting;
                printBand(g);
                if (g->def->reprintOnNewPage)
                    repeatAfterRow.push_back(g);
            }
        }
    }
    if (data.def->keepTogether)
        startKeep();
    if (printBand(&data))
        for (int k : data.feeds)
            host.addRow(host.aggregates()[std::size_t(k)]);
    for (; headersWaiting > 0; --headersWaiting)
        endKeep();
    // Only now: a header that moved to a new page with its first row is there already.
    for (RtBand *g : repeatAfterRow)
        reprint.push_back(g);
    for (RtBand *detail : data.details)
        runData(*detail);
    if (data.def->keepTogether)
        endKeep();
}

void Preparation::runData(RtBand &data)
{
    data.line = 0;
    ds::DataSet *set = data.dataSet;
    if (!set->isActive() || set->isEmpty())
        return;
    if (data.def->currentRecordOnly && set->recNo() < 0)
        return;
    for (int k : data.runResets)
        host.aggregates()[std::size_t(k)].reset();
    RtBand *header = data.dataHeader;
    const bool keepAll = header && header->def->keepTogether;
    if (keepAll)
        startKeep();
    if (header) {
        startKeep();   // ended by the first row
        printBand(header);
    }
    if (data.def->currentRecordOnly) {
        row(data, true, header);
    } else {
        set->first();
        bool firstRow = true;
        while (!set->eof()) {
            row(data, firstRow, firstRow ? header : nullptr);
            firstRow = false;
            set->next();
        }
    }
    if (header)
        std::erase(reprint, header);
    printFooters(data, 0);
    printBand(data.dataFooter);
    if (keepAll)
        endKeep();
}

void Preparation::resolveDeferred()
{
    host.setTotalPages(int(out.pages.size()));
    for (const PlacedDeferred &d : deferred) {
        host.setPage(d.page + 1);
        QString text;
        for (const RtPart &part : d.deferred->parts)
            text += part.isExpression ? host.evaluateText(part.expression, d.deferred->object->def->displayFormat)
                                      : part.literal;
        PreparedItem &it = out.pages[d.page].items[d.item];
        it.lines = breakLines(text, it.font, *d.deferred->object->metrics, it.rect.width(),
                              d.deferred->object->def->wordWrap);
    }
}

PreparedReport Preparation::run()
{
    host.setVariables(variables);
    for (const PageTemplate &p : tmpl.pages)
        buildPage(p);
    host.runScript(tmpl.script);
    readChangedElsewhere(pages, host.fieldDataSets());
    {
        DataSetGuard guard;
        for (RtPage &p : pages)
            for (RtBand *m : p.masters)
                collect(*m, guard);
        for (const RtPage &p : pages) {
            page = &p;
            newPage(true);
            for (RtBand *m : p.masters)
                runData(*m);
            printColumnFooter();
            printBand(p.summary);
            finishPage();
        }
    }
    resolveDeferred();
    return std::move(out);
}

}  // namespace engine

struct ReportEngine::Impl : engine::Preparation {
    using Preparation::Preparation;
};

ReportEngine::ReportEngine(const ReportTemplate &reportTemplate, const QList<ReportVariable> &variables)
    : d(std::make_unique<Impl>(reportTemplate, variables))
{
}

ReportEngine::~ReportEngine() = default;

PreparedReport ReportEngine::run()
{
    return d->run();
}

ScriptHost &ReportEngine::host()
{
    return d->host;
}

bool ReportEngine::stopped() const
{
    return d->watchdog.stopped();
}

QString ReportEngine::stopMessage() const
{
    return d->watchdog.stopMessage();
}

}  // namespace report
