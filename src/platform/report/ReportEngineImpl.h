#pragma once

// The pieces of one preparation, shared by the files of the report engine: ReportBandTree.cpp
// builds the bands of the template, ReportBandLayout.cpp measures texts and lays a band out,
// ReportPagination.cpp places bands on pages, ReportEngine.cpp walks the data. Nothing outside
// the engine includes it.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "report/PrepareProgress.h"
#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"
#include "report/ScriptHost.h"
#include "report/ScriptWatchdog.h"

namespace ds {
class DataSet;
}

namespace report::engine {

// Texts are measured at this resolution; fonts are unhinted, so the lines broken here are the
// lines any device paints.
constexpr double kMeasureDpi = 600.0;
constexpr double kPxPerMm = kMeasureDpi / 25.4;

QImage &measureDevice();
QFont makeFont(const FontSpec &spec);
QStringList breakLines(const QString &text, const QFont &font, const QFontMetricsF &metrics, double widthMm, bool wrap);

struct RtPart {
    QString literal;
    bool isExpression = false;
    CompiledExpression expression;
};

struct RtObject {
    const ReportObject *def = nullptr;
    ReportObjectProxy *proxy = nullptr;
    QString source;               // how error messages name it
    QFont font;
    std::optional<QFontMetricsF> metrics;
    bool compiled = false;
    QString compiledText;         // the text `parts` were made from
    QList<RtPart> parts;
    QHash<QString, QList<RtPart>> scriptTexts;   // texts a script gave it, compiled once each
    QImage picture;
};

struct RtBand {
    const Band *def = nullptr;
    ReportObjectProxy *proxy = nullptr;
    QString source;
    std::vector<RtObject> objects;
    // data bands
    ds::DataSet *dataSet = nullptr;
    std::vector<RtBand *> groups;     // group headers, outermost first
    std::vector<RtBand *> details;
    std::vector<int> feeds;           // aggregates counting this band's rows
    std::vector<int> runResets;       // aggregates that start again with each run of its rows
    int line = 0;                     // rows of the current run, for Line#
    RtBand *dataHeader = nullptr;
    RtBand *dataFooter = nullptr;
    // group headers
    CompiledExpression condition;
    RtBand *footer = nullptr;
    RtBand *owner = nullptr;          // the data band the group (or data header, footer) belongs to
    std::vector<int> resets;          // aggregates that start again with the group
    QVariant lastValue;
    bool keeping = false;             // the group's keep-together block is open
    // group footers
    RtBand *header = nullptr;
    // any band
    RtBand *child = nullptr;
    RtBand *parent = nullptr;         // child bands: the band they follow
};

struct RtPage {
    const PageTemplate *def = nullptr;
    RtBand *title = nullptr;
    RtBand *pageHeader = nullptr;
    RtBand *columnHeader = nullptr;
    RtBand *columnFooter = nullptr;
    RtBand *summary = nullptr;
    RtBand *pageFooter = nullptr;
    std::vector<RtBand *> masters;
    std::vector<RtBand *> bands;
};

// The parts of a text still waiting for the page count; the others already hold their text.
struct Deferred {
    QList<RtPart> parts;
    const RtObject *object = nullptr;
};

struct LaidItem {
    PreparedItem item;
    std::shared_ptr<Deferred> deferred;
};

struct BandLayout {
    double height = 0;
    std::vector<LaidItem> items;
};

struct PlacedDeferred {
    int page;
    int item;
    std::shared_ptr<Deferred> deferred;
};

// Where the outermost keep-together block began.
struct KeepMark {
    int page = 0;
    int item = 0;                 // its first item on that page
    double y = 0;
    std::size_t deferred = 0;     // its first entry in the deferred texts
    std::vector<RtBand *> outside;        // the repeated headers printed before it began
    bool movable = false;         // something else is above it on its page
};

// The state of one run and the steps that move it on.
struct Preparation {
    const ReportTemplate &tmpl;
    QList<ReportVariable> variables;
    ScriptHost host;
    ScriptWatchdog watchdog{host.engine(), ScriptWatchdog::limitsFromSettings()};
    PrepareProgress progress{watchdog};
    std::vector<std::unique_ptr<ReportObjectProxy>> proxies;
    std::deque<RtBand> bands;
    std::vector<RtPage> pages;

    PreparedReport out;
    const RtPage *page = nullptr;
    double y = 0;
    bool flowOnPage = false;
    bool columnFooterDone = false;
    std::vector<PlacedDeferred> deferred;
    int keepDepth = 0;
    KeepMark keepMark;
    // Data and group headers whose rows are being printed and that a new page repeats, outermost first.
    std::vector<RtBand *> reprint;

    Preparation(const ReportTemplate &t, const QList<ReportVariable> &v);

    // --- building (ReportBandTree.cpp) -------------------------------------------------------
    ReportObjectProxy *makeProxy(const QString &name);
    void compileParts(RtObject &o, const QString &text, bool allowAggregates);
    RtBand &buildBand(const Band &def, RtPage &p);
    RtBand *findDataBand(const RtPage &p, const QString &name) const;
    void bindToData(RtBand &band, RtBand &data);
    void linkChildren(const RtPage &p);
    void buildPage(const PageTemplate &def);
    void bindAggregate(const RtPage &p, RtBand &b, int index);

    // --- laying out (ReportBandLayout.cpp) --------------------------------------------------
    QString evaluateParts(RtObject &o, bool html, std::shared_ptr<Deferred> *deferredOut);
    PreparedItem textItem(const RtObject &o, const QRectF &g) const;
    std::optional<LaidItem> layoutObject(RtObject &o, const QRectF &g, double &growth);
    std::optional<BandLayout> layoutBand(RtBand &b);

    // --- pages (ReportPagination.cpp) -------------------------------------------------------
    void place(BandLayout &layout, double top);
    double flowBottom() const;
    void printFixed(RtBand *b);
    void printColumnFooter();
    void finishPage();
    void newPage(bool first, const std::vector<RtBand *> *only = nullptr);
    void startKeep();
    void endKeep();
    void moveKeptToNewPage();
    bool printBand(RtBand *b);

    // --- data (ReportEngine.cpp) ------------------------------------------------------------
    void printFooters(RtBand &data, std::size_t from);
    void row(RtBand &data, bool firstRow, RtBand *header);
    void runData(RtBand &data);
    void resolveDeferred();
    PreparedReport run();
};

}  // namespace report::engine
