#include "ReportEngine.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <deque>
#include <optional>

#include "dataset/DataSet.h"
#include "report/Barcode.h"
#include "report/PrepareProgress.h"
#include "report/ReportError.h"
#include "report/RichTextDocument.h"
#include "report/ScriptHost.h"
#include "report/ScriptWatchdog.h"

namespace report {

namespace {

// Texts are measured at this resolution; fonts are unhinted, so the lines broken here are the
// lines any device paints.
constexpr double kMeasureDpi = 600.0;
constexpr double kPxPerMm = kMeasureDpi / 25.4;

QImage &measureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return i;
    }();
    return image;
}

QFont makeFont(const FontSpec &spec)
{
    QFont f(spec.family);
    f.setPointSizeF(spec.size);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QStringList breakLines(const QString &text, const QFont &font, const QFontMetricsF &metrics, double widthMm, bool wrap)
{
    QStringList out;
    const double available = std::max(0.0, widthMm - 2 * kTextPaddingX) * kPxPerMm;
    QString normalized = text;
    normalized.remove(QLatin1Char('\r'));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        if (!wrap || paragraph.isEmpty() || metrics.horizontalAdvance(paragraph) <= available) {
            out << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font, &measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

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

}  // namespace

struct ReportEngine::Impl {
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

    Impl(const ReportTemplate &t, const QList<ReportVariable> &v) : tmpl(t), variables(v)
    {
        host.setWatchdog(&watchdog);
    }

    // --- building ---------------------------------------------------------------------------

    ReportObjectProxy *makeProxy(const QString &name)
    {
        proxies.push_back(std::make_unique<ReportObjectProxy>(name));
        ReportObjectProxy *p = proxies.back().get();
        host.addObject(p);
        return p;
    }

    void compileParts(RtObject &o, const QString &text, bool allowAggregates)
    {
        o.parts.clear();
        for (const TextPart &part : splitText(text)) {
            RtPart p;
            p.isExpression = part.expression;
            if (part.expression)
                p.expression = host.compile(part.text, o.source, allowAggregates);
            else
                p.literal = part.text;
            o.parts << p;
        }
        o.compiled = true;
        o.compiledText = text;
    }

    RtBand &buildBand(const Band &def, RtPage &p)
    {
        bands.emplace_back();
        RtBand &b = bands.back();
        b.def = &def;
        b.source = def.name.isEmpty() ? bandTypeName(def.type) : def.name;
        b.proxy = makeProxy(def.name);
        b.proxy->setVisible(def.visible);
        b.proxy->setGeometry(QRectF(0, 0, 0, def.height));
        p.bands.push_back(&b);
        if (isDataBand(def.type))
            b.dataSet = ScriptHost::findDataSet(def.dataSet);
        if (def.type == BandType::GroupHeader)
            b.condition = host.compile(def.condition, b.source, false);
        b.objects.reserve(std::size_t(def.objects.size()));
        for (int i = 0; i < def.objects.size(); ++i) {
            const ReportObject &od = def.objects[i];
            b.objects.emplace_back();
            RtObject &o = b.objects.back();
            o.def = &od;
            o.source = od.name.isEmpty() ? QStringLiteral("%1, об'єкт %2").arg(b.source).arg(i + 1) : od.name;
            o.proxy = makeProxy(od.name);
            o.proxy->setText(od.text);
            o.proxy->setGeometry(od.geometry);
            o.font = makeFont(od.font);
            o.metrics.emplace(o.font, &measureDevice());
            if (od.type == ObjectType::Picture && !od.pictureData.isEmpty()) {
                o.picture = QImage::fromData(od.pictureData);
                if (o.picture.isNull())
                    throw ReportError(QStringLiteral("Зображення \"%1\" не прочитано").arg(o.source));
            }
        }
        return b;
    }

    RtBand *findDataBand(const RtPage &p, const QString &name) const
    {
        for (RtBand *b : p.bands)
            if (isDataBand(b->def->type) && b->def->name.compare(name, Qt::CaseInsensitive) == 0)
                return b;
        return nullptr;
    }

    void bindToData(RtBand &band, RtBand &data)
    {
        const bool header = band.def->type == BandType::DataHeader;
        RtBand *&slot = header ? data.dataHeader : data.dataFooter;
        if (slot)
            throw ReportError(QStringLiteral("Смуга даних \"%1\" має два %2")
                                  .arg(data.source, header ? QStringLiteral("заголовки даних") : QStringLiteral("підвали даних")));
        slot = &band;
        band.owner = &data;
    }

    void linkChildren(const RtPage &p)
    {
        for (RtBand *b : p.bands) {
            if (b->def->child.isEmpty())
                continue;
            RtBand *child = nullptr;
            for (RtBand *c : p.bands)
                if (c->def->type == BandType::Child && c->def->name.compare(b->def->child, Qt::CaseInsensitive) == 0)
                    child = c;
            if (!child)
                throw ReportError(QStringLiteral("%1: дочірню смугу \"%2\" не знайдено").arg(b->source, b->def->child));
            if (child->parent)
                throw ReportError(QStringLiteral("Дочірня смуга \"%1\" належить двом смугам: \"%2\" і \"%3\"")
                                      .arg(child->source, child->parent->source, b->source));
            child->parent = b;
            b->child = child;
        }
        // A chain of children that comes back to where it began would print for ever.
        for (RtBand *b : p.bands) {
            std::size_t steps = 0;
            for (RtBand *r = b; r->parent; r = r->parent)
                if (++steps > p.bands.size())
                    throw ReportError(QStringLiteral("Дочірні смуги \"%1\" замкнено в коло").arg(b->source));
        }
    }

    static RtBand &chainRoot(RtBand &b)
    {
        RtBand *r = &b;
        while (r->parent)
            r = r->parent;
        return *r;
    }

    void buildPage(const PageTemplate &def)
    {
        pages.emplace_back();
        RtPage &p = pages.back();
        p.def = &def;
        std::vector<RtBand *> pendingGroups, openGroups, named;
        RtBand *lastMaster = nullptr, *lastDetail = nullptr, *lastData = nullptr, *pendingHeader = nullptr;
        std::vector<std::pair<RtBand *, std::pair<int, int>>> aggregateRanges;
        auto single = [&](RtBand *&slot, RtBand &b) {
            if (slot)
                throw ReportError(QStringLiteral("На сторінці шаблону дві смуги типу %1").arg(bandTypeName(b.def->type)));
            slot = &b;
        };
        for (const Band &bd : def.bands) {
            RtBand &b = buildBand(bd, p);
            switch (bd.type) {
            case BandType::ReportTitle: single(p.title, b); break;
            case BandType::PageHeader: single(p.pageHeader, b); break;
            case BandType::ColumnHeader: single(p.columnHeader, b); break;
            case BandType::ColumnFooter: single(p.columnFooter, b); break;
            case BandType::ReportSummary: single(p.summary, b); break;
            case BandType::PageFooter: single(p.pageFooter, b); break;
            case BandType::GroupHeader:
                pendingGroups.push_back(&b);
                openGroups.push_back(&b);
                break;
            case BandType::DataHeader:
                if (!bd.dataBand.isEmpty()) {
                    named.push_back(&b);
                } else {
                    if (pendingHeader)
                        throw ReportError(QStringLiteral("Заголовок даних \"%1\" не має смуги даних після себе").arg(pendingHeader->source));
                    pendingHeader = &b;
                }
                break;
            case BandType::DataFooter:
                if (!bd.dataBand.isEmpty())
                    named.push_back(&b);
                else if (lastData)
                    bindToData(b, *lastData);
                else
                    throw ReportError(QStringLiteral("Підвал даних \"%1\" не має смуги даних перед собою").arg(b.source));
                break;
            case BandType::Child:
                break;
            case BandType::MasterData:
            case BandType::DetailData:
            case BandType::SubDetailData: {
                RtBand *parent = nullptr;
                if (bd.type == BandType::DetailData) {
                    parent = lastMaster;
                    if (!parent)
                        throw ReportError(QStringLiteral("Смуга \"%1\" (DetailData) не має смуги MasterData перед собою").arg(b.source));
                } else if (bd.type == BandType::SubDetailData) {
                    parent = lastDetail;
                    if (!parent)
                        throw ReportError(QStringLiteral("Смуга \"%1\" (SubDetailData) не має смуги DetailData перед собою").arg(b.source));
                }
                for (RtBand *g : pendingGroups)
                    g->owner = &b;
                b.groups = pendingGroups;
                pendingGroups.clear();
                if (pendingHeader)
                    bindToData(*pendingHeader, b);
                pendingHeader = nullptr;
                lastData = &b;
                if (parent)
                    parent->details.push_back(&b);
                else
                    p.masters.push_back(&b);
                if (bd.type == BandType::MasterData) {
                    lastMaster = &b;
                    lastDetail = nullptr;
                } else if (bd.type == BandType::DetailData) {
                    lastDetail = &b;
                }
                break;
            }
            case BandType::GroupFooter: {
                RtBand *header = nullptr;
                if (!bd.group.isEmpty()) {
                    for (RtBand *g : openGroups)
                        if (g->def->name.compare(bd.group, Qt::CaseInsensitive) == 0)
                            header = g;
                } else if (!openGroups.empty()) {
                    header = openGroups.back();
                }
                if (!header || !header->owner)
                    throw ReportError(QStringLiteral("Підвал групи \"%1\" не має свого заголовка групи").arg(b.source));
                std::erase(openGroups, header);
                header->footer = &b;
                b.header = header;
                break;
            }
            }
        }
        if (!pendingGroups.empty())
            throw ReportError(QStringLiteral("Заголовок групи \"%1\" не має смуги даних після себе").arg(pendingGroups.front()->source));
        if (pendingHeader)
            throw ReportError(QStringLiteral("Заголовок даних \"%1\" не має смуги даних після себе").arg(pendingHeader->source));
        for (RtBand *b : named) {
            RtBand *data = findDataBand(p, b->def->dataBand);
            if (!data)
                throw ReportError(QStringLiteral("%1: смугу даних \"%2\" не знайдено").arg(b->source, b->def->dataBand));
            bindToData(*b, *data);
        }
        linkChildren(p);

        // Texts compile after the structure is known, so that SUM and COUNT find their bands.
        for (RtBand *b : p.bands) {
            const int before = int(host.aggregates().size());
            for (RtObject &o : b->objects)
                if (o.def->type == ObjectType::Text || o.def->type == ObjectType::Barcode || o.def->type == ObjectType::RichText) {
                    compileParts(o, o.def->text, true);
                    o.scriptTexts.insert(o.def->text, o.parts);
                }
            for (int k = before; k < int(host.aggregates().size()); ++k)
                bindAggregate(p, *b, k);
        }
    }

    void bindAggregate(const RtPage &p, RtBand &b, int index)
    {
        const ScriptHost::Aggregate &a = host.aggregates()[std::size_t(index)];
        // A child band counts as the band its chain hangs from.
        RtBand &r = chainRoot(b);
        const BandType type = r.def->type;
        RtBand *target = nullptr;
        if (!a.band.isEmpty()) {
            target = findDataBand(p, a.band);
            if (!target)
                throw ReportError(QStringLiteral("%1: смугу даних \"%2\" не знайдено").arg(a.source, a.band));
        } else if (type == BandType::GroupFooter) {
            target = r.header->owner;
        } else if (type == BandType::DataHeader || type == BandType::DataFooter) {
            target = r.owner;
        } else if (isDataBand(type)) {
            target = &r;
        } else if (!p.masters.empty()) {
            target = p.masters.front();
        }
        if (!target)
            throw ReportError(QStringLiteral("%1: на сторінці немає смуги даних, рядки якої рахують SUM і COUNT").arg(a.source));
        target->feeds.push_back(index);
        if (type == BandType::GroupFooter)
            r.header->resets.push_back(index);
        else if (type == BandType::DataFooter && target == r.owner)
            target->runResets.push_back(index);   // a detail's footer sums the rows of its own run
    }

    // --- laying out -------------------------------------------------------------------------

    // The text of the object's parts; with `deferredOut`, parts that need the page count stay
    // behind in it instead.
    QString evaluateParts(RtObject &o, bool html, std::shared_ptr<Deferred> *deferredOut)
    {
        const QString text = o.proxy->text();
        if (!o.compiled || text != o.compiledText) {
            // A script that alternates texts (a mark on some rows) compiles each only once.
            const auto cached = o.scriptTexts.constFind(text);
            if (cached != o.scriptTexts.constEnd()) {
                o.parts = *cached;
                o.compiledText = text;
            } else {
                compileParts(o, text, false);
                o.scriptTexts.insert(text, o.parts);
            }
        }
        QString result;
        std::shared_ptr<Deferred> later;
        for (const RtPart &part : o.parts) {
            if (part.isExpression && part.expression.pageDependent && deferredOut) {
                if (!later) {
                    later = std::make_shared<Deferred>();
                    later->object = &o;
                    if (!result.isEmpty())
                        later->parts.append({result, false, {}});
                }
                later->parts << part;
                continue;
            }
            QString piece = part.isExpression ? host.evaluateText(part.expression, o.def->displayFormat) : part.literal;
            if (html && part.isExpression)
                piece = piece.toHtmlEscaped();
            if (later)
                later->parts.append({piece, false, {}});
            else
                result += piece;
        }
        if (deferredOut)
            *deferredOut = later;
        return result;
    }

    PreparedItem textItem(const RtObject &o, const QRectF &g) const
    {
        PreparedItem it;
        it.type = ItemType::Text;
        it.name = o.def->name;
        it.rect = g;
        it.font = o.font;
        it.alignment = o.def->alignment;
        it.lineHeight = o.metrics->lineSpacing() / kPxPerMm;
        it.color = o.def->color;
        it.fill = o.def->fill;
        it.frame = o.def->frame;
        it.lineWidth = o.def->lineWidth;
        return it;
    }

    // Lays out one object; returns how much it grew beyond its design height.
    std::optional<LaidItem> layoutObject(RtObject &o, const QRectF &g, double &growth)
    {
        growth = 0;
        LaidItem li;
        switch (o.def->type) {
        case ObjectType::Text: {
            li.item = textItem(o, g);
            const QString text = evaluateParts(o, false, &li.deferred);
            if (!li.deferred) {
                li.item.lines = breakLines(text, o.font, *o.metrics, g.width(), o.def->wordWrap);
                if (o.def->stretch) {
                    const double need = li.item.lines.size() * li.item.lineHeight + 2 * kTextPaddingY;
                    if (need > g.height()) {
                        growth = need - g.height();
                        li.item.rect.setHeight(need);
                    }
                }
            }
            break;
        }
        case ObjectType::Barcode: {
            const QString data = evaluateParts(o, false, nullptr);
            try {
                li.item.type = ItemType::Barcode;
                li.item.name = o.def->name;
                li.item.rect = g;
                li.item.font = o.font;
                li.item.color = o.def->color;
                li.item.lineHeight = o.metrics->lineSpacing() / kPxPerMm;
                li.item.barcode = encodeBarcode(o.def->barcodeType, data.trimmed(), o.def->showText);
                if (o.def->showText)
                    li.item.lines << li.item.barcode->text;
            } catch (const ReportError &e) {
                // The page shows why the code is missing instead of a blank.
                li.item = textItem(o, g);
                li.item.color = Qt::red;
                li.item.lines = breakLines(e.message(), o.font, *o.metrics, g.width(), true);
            }
            break;
        }
        case ObjectType::Picture: {
            if (o.picture.isNull())
                return std::nullopt;
            li.item.type = ItemType::Image;
            li.item.name = o.def->name;
            li.item.image = o.picture;
            QRectF r = g;
            if (o.def->pictureScale == PictureScale::Fit && o.picture.width() > 0 && o.picture.height() > 0) {
                const QSizeF fitted = QSizeF(o.picture.size()).scaled(g.size(), Qt::KeepAspectRatio);
                r = QRectF(g.left() + (g.width() - fitted.width()) / 2, g.top() + (g.height() - fitted.height()) / 2,
                           fitted.width(), fitted.height());
            }
            li.item.rect = r;
            break;
        }
        case ObjectType::Line:
            li.item.type = ItemType::Line;
            li.item.name = o.def->name;
            li.item.line = QLineF(g.topLeft(), g.bottomRight());
            li.item.rect = g.normalized();
            li.item.color = o.def->color;
            li.item.lineWidth = o.def->lineWidth;
            break;
        case ObjectType::Rect:
            li.item.type = ItemType::Rect;
            li.item.name = o.def->name;
            li.item.rect = g;
            li.item.color = o.def->color;
            li.item.fill = o.def->fill;
            li.item.lineWidth = o.def->lineWidth;
            li.item.frame = FrameAll;
            break;
        case ObjectType::RichText: {
            li.item.type = ItemType::RichText;
            li.item.name = o.def->name;
            li.item.rect = g;
            li.item.font = o.font;
            li.item.fill = o.def->fill;
            li.item.html = evaluateParts(o, true, nullptr);
            RichTextDocument doc;
            doc.documentLayout()->setPaintDevice(&measureDevice());
            doc.setDefaultFont(o.font);
            doc.setDocumentMargin(0);
            if (!doc.setReportHtml(li.item.html))
                throw ReportError(QStringLiteral("Об'єкт \"%1\": таблиці у форматованому тексті вкладено глибше "
                                                 "за %2 рівнів")
                                      .arg(o.def->name)
                                      .arg(RichTextDocument::kMaxTableDepth));
            doc.setTextWidth(std::max(0.0, g.width()) * kPxPerMm);
            const double height = doc.size().height() / kPxPerMm;
            li.item.lines = doc.toPlainText().split(QLatin1Char('\n'));
            li.item.lineHeight = li.item.lines.isEmpty() ? 0 : height / li.item.lines.size();
            if (o.def->stretch && height > g.height()) {
                growth = height - g.height();
                li.item.rect.setHeight(height);
            }
            break;
        }
        }
        return li;
    }

    std::optional<BandLayout> layoutBand(RtBand &b)
    {
        if (!b.def->onBeforePrint.isEmpty())
            host.callFunction(b.def->onBeforePrint, b.proxy);
        if (!b.proxy->visible())
            return std::nullopt;
        struct Placed {
            LaidItem laid;
            QRectF design;
            double growth;
        };
        std::vector<Placed> placed;
        placed.reserve(b.objects.size());
        bool grew = false;
        for (RtObject &o : b.objects) {
            if (!o.def->onBeforePrint.isEmpty())
                host.callFunction(o.def->onBeforePrint, o.proxy);
            if (!o.proxy->visible())
                continue;
            const QRectF g = o.proxy->geometry();
            double growth = 0;
            auto li = layoutObject(o, g, growth);
            if (!li)
                continue;
            grew = grew || growth > 0;
            placed.push_back({std::move(*li), g, growth});
        }
        BandLayout layout;
        layout.height = b.proxy->height();
        if (grew) {
            // What lies below a grown object moves down with it.
            std::vector<std::size_t> order(placed.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t c) { return placed[a].design.top() < placed[c].design.top(); });
            std::vector<double> shift(placed.size(), 0);
            for (std::size_t oj = 0; oj < order.size(); ++oj) {
                const std::size_t j = order[oj];
                for (std::size_t oi = 0; oi < oj; ++oi) {
                    const std::size_t i = order[oi];
                    if (placed[i].design.bottom() <= placed[j].design.top() + 0.01)
                        shift[j] = std::max(shift[j], shift[i] + placed[i].growth);
                }
            }
            for (std::size_t i = 0; i < placed.size(); ++i) {
                PreparedItem &it = placed[i].laid.item;
                it.rect.translate(0, shift[i]);
                it.line.translate(0, shift[i]);
                layout.height = std::max(layout.height, placed[i].design.top() + shift[i] + it.rect.height());
            }
        }
        layout.items.reserve(placed.size());
        for (Placed &p : placed)
            layout.items.push_back(std::move(p.laid));
        return layout;
    }

    void place(BandLayout &layout, double top)
    {
        PreparedPage &pg = out.pages.last();
        const double left = page->def->margins.left();
        for (LaidItem &li : layout.items) {
            li.item.rect.translate(left, top);
            li.item.line.translate(left, top);
            if (li.deferred)
                deferred.push_back({int(out.pages.size()) - 1, int(pg.items.size()), li.deferred});
            pg.items.push_back(std::move(li.item));
        }
    }

    double flowBottom() const
    {
        const PageTemplate &d = *page->def;
        double bottom = d.size().height() - d.margins.bottom();
        if (page->pageFooter && page->pageFooter->proxy->visible())
            bottom -= page->pageFooter->proxy->height();
        if (page->columnFooter && !columnFooterDone)
            bottom -= page->columnFooter->proxy->height();
        return bottom;
    }

    // A band at a fixed place of the page (headers, the column footer), with its children.
    void printFixed(RtBand *b)
    {
        if (!b)
            return;
        if (auto layout = layoutBand(*b)) {
            place(*layout, y);
            y += layout->height;
            printFixed(b->child);
        }
    }

    void printColumnFooter()
    {
        if (!page->columnFooter || columnFooterDone)
            return;
        columnFooterDone = true;
        printFixed(page->columnFooter);
    }

    void finishPage()
    {
        if (!page->pageFooter)
            return;
        if (auto layout = layoutBand(*page->pageFooter)) {
            const PageTemplate &d = *page->def;
            place(*layout, d.size().height() - d.margins.bottom() - layout->height);
        }
    }

    // `only`: the repeated headers a moved block does not bring along itself.
    void newPage(bool first, const std::vector<RtBand *> *only = nullptr)
    {
        PreparedPage pg;
        pg.size = page->def->size();
        out.pages.push_back(pg);
        host.setPage(int(out.pages.size()));
        y = page->def->margins.top();
        flowOnPage = false;
        columnFooterDone = false;
        if (first)
            printBand(page->title);
        printFixed(page->pageHeader);
        printFixed(page->columnHeader);
        // Repeated headers belong to the page's furniture: a band that follows them still counts
        // as the first on the page.
        const std::vector<RtBand *> open = reprint;
        for (RtBand *h : open)
            if (!only || std::find(only->begin(), only->end(), h) != only->end())
                printFixed(h);
    }

    // Bands between startKeep and endKeep stay on one page: when one of them does not fit, all
    // of them printed so far move to a new page, unless they began at the top of their page.
    void startKeep()
    {
        if (keepDepth++ > 0)
            return;
        keepMark = {int(out.pages.size()) - 1, int(out.pages.last().items.size()), y, deferred.size(),
                    {reprint.begin(), reprint.end()}, flowOnPage};
    }

    void endKeep()
    {
        if (keepDepth > 0)
            --keepDepth;
    }

    void moveKeptToNewPage()
    {
        const int from = int(out.pages.size()) - 1;
        PreparedPage &old = out.pages.last();
        QList<PreparedItem> kept = old.items.mid(keepMark.item);
        old.items.remove(keepMark.item, kept.size());
        const std::size_t keptDeferredEnd = deferred.size();
        const double keptHeight = y - keepMark.y;
        y = keepMark.y;
        printColumnFooter();
        finishPage();
        const std::vector<RtBand *> outside = keepMark.outside;
        newPage(false, &outside);
        const int to = int(out.pages.size()) - 1;
        PreparedPage &pg = out.pages.last();
        const int base = int(pg.items.size());
        const double shift = y - keepMark.y;
        for (PreparedItem &it : kept) {
            it.rect.translate(0, shift);
            it.line.translate(0, shift);
            pg.items.push_back(std::move(it));
        }
        for (std::size_t k = keepMark.deferred; k < keptDeferredEnd; ++k)
            if (deferred[k].page == from && deferred[k].item >= keepMark.item) {
                deferred[k].page = to;
                deferred[k].item = base + (deferred[k].item - keepMark.item);
            }
        keepMark = {to, base, y, deferred.size(), outside, false};
        y += keptHeight;
        flowOnPage = !kept.isEmpty();
    }

    // A band in the flow of the page, followed by its children: on a new page when it does not
    // fit (unless nothing else is on this page yet: a band taller than the page goes where it is).
    bool printBand(RtBand *b)
    {
        if (!b)
            return false;
        progress.step(int(out.pages.size()));
        if (watchdog.stopped())
            throw ReportError(watchdog.stopMessage());
        auto layout = layoutBand(*b);
        if (!layout)
            return false;
        if (flowOnPage && y + layout->height > flowBottom() + 0.001) {
            if (keepDepth > 0 && keepMark.movable && keepMark.page == int(out.pages.size()) - 1)
                moveKeptToNewPage();
            if (flowOnPage && y + layout->height > flowBottom() + 0.001) {
                printColumnFooter();
                finishPage();
                newPage(false);
            }
        }
        place(*layout, y);
        y += layout->height;
        flowOnPage = true;
        printBand(b->child);
        return true;
    }

    // --- data -------------------------------------------------------------------------------

    void printFooters(RtBand &data, std::size_t from)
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
    void row(RtBand &data, bool firstRow, RtBand *header)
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

    void runData(RtBand &data)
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

    void resolveDeferred()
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

    PreparedReport run()
    {
        host.setVariables(variables);
        for (const PageTemplate &p : tmpl.pages)
            buildPage(p);
        host.runScript(tmpl.script);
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
