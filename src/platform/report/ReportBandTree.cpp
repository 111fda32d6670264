// Builds the run-time bands of a template: which data band each header, footer, group and
// child belongs to, and which rows each SUM and COUNT counts. A template that does not hold
// together is refused here, before anything runs.

#include "report/ReportEngineImpl.h"

#include "report/ReportError.h"

namespace report::engine {

namespace {

// Builds each template page's run-time structure in one pass over its bands in template order.
// buildBand makes an RtBand, with a script proxy for it and for each object. buildPage then
// attaches preceding group headers and an unnamed data header to the next data band, and an
// unnamed data footer to the previous one. It hangs details under the last master, closes groups
// with footers, and resolves named headers and footers and child chains afterwards. Only then are
// texts compiled with aggregates allowed, and each SUM or COUNT registered is bound by
// bindAggregate. chainRoot follows parent links to the chain's top; linkChildren's cycle check
// ensures it ends.
RtBand &chainRoot(RtBand &b)
{
    RtBand *r = &b;
    while (r->parent)
        r = r->parent;
    return *r;
}

}  // namespace

ReportObjectProxy *Preparation::makeProxy(const QString &name)
{
    // Proxies are owned here through unique_ptr, so the raw pointers handed to the host and to
    // bands keep their address.
    proxies.push_back(std::make_unique<ReportObjectProxy>(name));
    ReportObjectProxy *p = proxies.back().get();
    host.addObject(p);
    return p;
}

// Splits the text into literals and expressions and compiles each expression, passing o.source so
// what the host reports names the object. Setting compiledText lets evaluateParts skip recompiling
// until the text changes.
void Preparation::compileParts(RtObject &o, const QString &text, bool allowAggregates)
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

RtBand &Preparation::buildBand(const Band &def, RtPage &p)
{
    bands.emplace_back();
    // Pointers to this band go into p.bands and into other bands' links, so earlier bands must
    // keep their address as more are added.
    RtBand &b = bands.back();
    b.def = &def;
    // `source` names the band in every error: its name, or its type name when it has none.
    b.source = def.name.isEmpty() ? bandTypeName(def.type) : def.name;
    b.proxy = makeProxy(def.name);
    b.proxy->setVisible(def.visible);
    // Only the height comes from the template; top and width start at zero.
    b.proxy->setGeometry(QRectF(0, 0, 0, def.height));
    p.bands.push_back(&b);
    if (isDataBand(def.type))
        b.dataSet = ScriptHost::findDataSet(def.dataSet);
    if (def.type == BandType::GroupHeader)
        b.condition = host.compile(def.condition, b.source, false);
    // With the full count reserved, the emplace_back calls below never reallocate, so RtObject
    // addresses (such as Deferred::object) stay valid.
    b.objects.reserve(std::size_t(def.objects.size()));
    for (int i = 0; i < def.objects.size(); ++i) {
        const ReportObject &od = def.objects[i];
        b.objects.emplace_back();
        RtObject &o = b.objects.back();
        o.def = &od;
        // An unnamed object is named by its band and 1-based position, such as the band's source
        // with "об'єкт 3".
        o.source = od.name.isEmpty() ? QStringLiteral("%1, об'єкт %2").arg(b.source).arg(i + 1) : od.name;
        o.proxy = makeProxy(od.name);
        o.proxy->setText(od.text);
        o.proxy->setGeometry(od.geometry);
        o.font = makeFont(od.font);
        o.metrics.emplace(o.font, &measureDevice());
        if (od.type == ObjectType::Picture && !od.pictureData.isEmpty()) {
            // An undecodable picture stops the whole build rather than printing a blank.
            o.picture = QImage::fromData(od.pictureData);
            if (o.picture.isNull())
                throw ReportError(QStringLiteral("Зображення \"%1\" не прочитано").arg(o.source));
        }
    }
    return b;
}

RtBand *Preparation::findDataBand(const RtPage &p, const QString &name) const
{
    // First data band whose name matches case-insensitively; nullptr when none does.
    for (RtBand *b : p.bands)
        if (isDataBand(b->def->type) && b->def->name.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void Preparation::bindToData(RtBand &band, RtBand &data)
{
    const bool header = band.def->type == BandType::DataHeader;
    RtBand *&slot = header ? data.dataHeader : data.dataFooter;
    // Each data band takes at most one data header and one data footer, whether bound by position
    // or by name.
    if (slot)
        throw ReportError(QStringLiteral("Смуга даних \"%1\" має два %2")
                              .arg(data.source, header ? QStringLiteral("заголовки даних") : QStringLiteral("підвали даних")));
    slot = &band;
    band.owner = &data;
}

void Preparation::linkChildren(const RtPage &p)
{
    // For each band naming a child, the loop keeps the last Child band whose name matches. A child
    // already claimed by another band is refused.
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
        // A chain without a loop has fewer parents than there are bands, so more steps than bands
        // can only mean a cycle.
        std::size_t steps = 0;
        for (RtBand *r = b; r->parent; r = r->parent)
            if (++steps > p.bands.size())
                throw ReportError(QStringLiteral("Дочірні смуги \"%1\" замкнено в коло").arg(b->source));
    }
}

void Preparation::buildPage(const PageTemplate &def)
{
    pages.emplace_back();
    RtPage &p = pages.back();
    p.def = &def;
    // pendingGroups await their data band, openGroups await their footer, and `named` holds
    // headers and footers bound by name after the pass.
    std::vector<RtBand *> pendingGroups, openGroups, named;
    RtBand *lastMaster = nullptr, *lastDetail = nullptr, *lastData = nullptr, *pendingHeader = nullptr;
    std::vector<std::pair<RtBand *, std::pair<int, int>>> aggregateRanges;
    // Page-level bands of the types below may appear once; a second one throws.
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
            // A named header is resolved after the pass, so it may name a data band further down.
            if (!bd.dataBand.isEmpty()) {
                named.push_back(&b);
            } else {
                // Two unnamed data headers in a row leave the first with no data band.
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
        // Children are linked by name in linkChildren.
        case BandType::Child:
            break;
        case BandType::MasterData:
        case BandType::DetailData:
        case BandType::SubDetailData: {
            RtBand *parent = nullptr;
            // DetailData needs a MasterData before it, and SubDetailData needs a DetailData. A new
            // master clears lastDetail, so a sub-detail after it without a new detail is refused.
            if (bd.type == BandType::DetailData) {
                parent = lastMaster;
                if (!parent)
                    throw ReportError(QStringLiteral("Смуга \"%1\" (DetailData) не має смуги MasterData перед собою").arg(b.source));
            } else if (bd.type == BandType::SubDetailData) {
                parent = lastDetail;
                if (!parent)
                    throw ReportError(QStringLiteral("Смуга \"%1\" (SubDetailData) не має смуги DetailData перед собою").arg(b.source));
            }
            // Every group header since the last data band groups this one.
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
            // A named footer closes the last open header with that name; an unnamed one closes the
            // most recently opened header. A header not yet followed by a data band has no owner
            // and is refused.
            if (!bd.group.isEmpty()) {
                for (RtBand *g : openGroups)
                    if (g->def->name.compare(bd.group, Qt::CaseInsensitive) == 0)
                        header = g;
            } else if (!openGroups.empty()) {
                header = openGroups.back();
            }
            if (!header || !header->owner)
                throw ReportError(QStringLiteral("Підвал групи \"%1\" не має свого заголовка групи").arg(b.source));
            // Closed headers leave openGroups, so no second footer can match them.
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
        // Aggregates registered by this band's texts are those from `before` on. For example, 2
        // already registered plus 2 new means indices 2 and 3 are bound here.
        const int before = int(host.aggregates().size());
        for (RtObject &o : b->objects)
            if (o.def->type == ObjectType::Text || o.def->type == ObjectType::Barcode || o.def->type == ObjectType::RichText) {
                compileParts(o, o.def->text, true);
                // These aggregate-aware parts are cached under the template text, so evaluateParts
                // reuses them rather than recompiling the same text without aggregates.
                o.scriptTexts.insert(o.def->text, o.parts);
            }
        for (int k = before; k < int(host.aggregates().size()); ++k)
            bindAggregate(p, *b, k);
    }
}

void Preparation::bindAggregate(const RtPage &p, RtBand &b, int index)
{
    const ScriptHost::Aggregate &a = host.aggregates()[std::size_t(index)];
    // A child band counts as the band its chain hangs from.
    RtBand &r = chainRoot(b);
    const BandType type = r.def->type;
    RtBand *target = nullptr;
    // Target order: an explicitly named data band; for a group footer, the data band its header
    // groups; for a data header or footer, its own data band; a data band itself; otherwise the
    // page's first master. With none of these, it throws.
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
    // The aggregate goes into the target's feeds. A group footer's aggregate also goes into its
    // header's resets.
    target->feeds.push_back(index);
    if (type == BandType::GroupFooter)
        r.header->resets.push_back(index);
    else if (type == BandType::DataFooter && target == r.owner)
        target->runResets.push_back(index);   // a detail's footer sums the rows of its own run
}

}  // namespace report::engine
