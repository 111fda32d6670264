/*
 * Holds the report template being designed, with the current page index, the selected band and the
 * selected objects, and records each change as an undoable step. An edit copies the template,
 * applies a change function to the copy and compares the XML of the two. If they differ, it pushes
 * a command holding the whole state before and after. Pushing runs redo, which restores the new
 * state and emits changed and selectionChanged. Selection methods emit only selectionChanged and
 * drop references that no longer point at an object. Band and object helpers work out insert
 * positions, default sizes and unique names before handing the change to that path.
 */
#include "DesignerDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

#include "report/ReportError.h"

namespace report {

// One step of the history: the document before and after the change.
class DesignerCommand : public QUndoCommand {
public:
    // Keeps two full snapshots, so undo and redo replace the whole template and selection rather
    // than replaying a single step.
    DesignerCommand(DesignerDocument *document, const QString &text, DesignerDocument::State before,
                    DesignerDocument::State after)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)) {}

    void undo() override { m_document->restore(m_before); }
    void redo() override { m_document->restore(m_after); }

private:
    DesignerDocument *m_document;
    DesignerDocument::State m_before;
    DesignerDocument::State m_after;
};

namespace {

// Where a band prints from the top of the page down; bands of one rank keep their order.
int bandRank(BandType type)
{
    // addBand compares these ranks: a new band goes after the last band whose rank is not greater.
    // For example, a new page footer (6) goes at the very end, and a report title (0) goes after
    // any existing titles.
    switch (type) {
    case BandType::ReportTitle:
        return 0;
    case BandType::PageHeader:
        return 1;
    case BandType::ColumnHeader:
        return 2;
    case BandType::ColumnFooter:
        return 4;
    case BandType::ReportSummary:
        return 5;
    case BandType::PageFooter:
        return 6;
    default:
        return 3;   // group headers, data bands and group footers
    }
}

// The stem uniqueName numbers, e.g. Text gives Text1, Text2 and so on.
QString objectPrefix(ObjectType type)
{
    switch (type) {
    case ObjectType::Text:
        return QStringLiteral("Text");
    case ObjectType::Picture:
        return QStringLiteral("Picture");
    case ObjectType::Line:
        return QStringLiteral("Line");
    case ObjectType::Rect:
        return QStringLiteral("Rect");
    case ObjectType::Barcode:
        return QStringLiteral("Barcode");
    case ObjectType::RichText:
        return QStringLiteral("RichText");
    }
    return {};
}

// Sizes are in millimetres; a line has zero height, so in addObject its room inside the band is
// the full band height.
QSizeF defaultSize(ObjectType type)
{
    switch (type) {
    case ObjectType::Text:
        return {30, 5};
    case ObjectType::Picture:
        return {30, 30};
    case ObjectType::Line:
        return {30, 0};
    case ObjectType::Rect:
        return {30, 10};
    case ObjectType::Barcode:
        return {50, 18};
    case ObjectType::RichText:
        return {60, 20};
    }
    return {30, 5};
}

PageTemplate newPage()
{
    PageTemplate page;
    page.name = QStringLiteral("Page1");
    return page;   // A4 portrait, 10 mm margins
}

// Objects taken out of their bands last first, so the places of the others stay valid.
bool lastFirst(const ObjectRef &a, const ObjectRef &b)
{
    // Sorts by band, highest first, then by object index, highest first; removing index 3 before
    // index 1 keeps index 1 pointing at the same object.
    return a.band != b.band ? a.band > b.band : a.object > b.object;
}

double snap(double value, double grid)
{
    // Rounds to the nearest multiple of grid, e.g. 7.4 with grid 5 gives 5 and 7.6 gives 10; a
    // grid of zero or less leaves the value as it is.
    return grid > 0 ? std::round(value / grid) * grid : value;
}

}  // namespace

DesignerDocument::DesignerDocument(QObject *parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    // A new document starts with one page, so the current page index 0 refers to an existing page.
    m_template.pages << newPage();
}

DesignerDocument::~DesignerDocument() = default;

void DesignerDocument::reset(const ReportTemplate &reportTemplate, const QString &fileName)
{
    // The history is cleared first, so the replacement cannot be undone; setClean then marks the
    // loaded state as unmodified.
    m_undo->clear();
    m_template = reportTemplate;
    if (m_template.pages.isEmpty())
        m_template.pages << newPage();
    m_fileName = fileName;
    m_page = 0;
    m_band = -1;
    m_objects.clear();
    m_undo->setClean();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignerDocument::load(const QString &fileName)
{
    QFile file(fileName);
    // A missing file is not an error: it opens an empty template with no file name, so folder()
    // returns an empty string.
    if (!file.exists()) {
        reset({}, QString());
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не вдалося відкрити шаблон \"%1\": %2").arg(fileName, file.errorString()));
    // Relative paths in the template are resolved against the file's own folder.
    reset(ReportTemplate::fromXml(file.readAll(), QFileInfo(fileName).absolutePath()), fileName);
}

void DesignerDocument::save(const QString &fileName)
{
    // Reading the text back finds what the file could not hold before the old file is replaced.
    const QString target = QFileInfo(fileName).absolutePath();
    // If fromXml throws, the file on disk, the file name and the clean mark are all left
    // untouched; file references are checked against the target folder, or against the current one
    // when the target has none.
    ReportTemplate::fromXml(m_template.toXml(), target.isEmpty() ? folder() : target);
    m_template.saveToFile(fileName);
    m_fileName = fileName;
    // Marks this point in the history as saved, so isModified returns false until the next push or
    // undo.
    m_undo->setClean();
}

QString DesignerDocument::folder() const
{
    return m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
}

bool DesignerDocument::isModified() const
{
    return !m_undo->isClean();
}

void DesignerDocument::setPageIndex(int index)
{
    // An index out of range or equal to the current one does nothing and sends no signal;
    // switching page drops the selection, because references belong to a page.
    if (index < 0 || index >= m_template.pages.size() || index == m_page)
        return;
    m_page = index;
    m_band = -1;
    m_objects.clear();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignerDocument::selectBand(int band)
{
    m_objects.clear();
    // A band index out of range becomes -1, meaning no band is selected.
    m_band = band >= 0 && band < page().bands.size() ? band : -1;
    Q_EMIT selectionChanged();
}

void DesignerDocument::selectObjects(const QList<ObjectRef> &objects)
{
    m_objects = objects;
    // The selected band follows the first object; objects from other bands may still be in the
    // list.
    m_band = objects.isEmpty() ? -1 : objects.first().band;
    validateSelection();
    Q_EMIT selectionChanged();
}

void DesignerDocument::toggleObject(const ObjectRef &ref)
{
    QList<ObjectRef> objects = m_objects;
    // Clicking a selected object removes it; the rest go through selectObjects, so the band
    // follows the new first object.
    if (objects.contains(ref))
        objects.removeAll(ref);
    else
        objects << ref;
    selectObjects(objects);
}

void DesignerDocument::clearSelection()
{
    m_band = -1;
    m_objects.clear();
    Q_EMIT selectionChanged();
}

void DesignerDocument::validateSelection()
{
    const PageTemplate &p = page();
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(),
                                   [&](const ObjectRef &r) {
                                       // Drops any reference past the current page's bands or
                                       // objects, e.g. after an undo that removed a band.
                                       return r.band < 0 || r.band >= p.bands.size() || r.object < 0 ||
                                              r.object >= p.bands[r.band].objects.size();
                                   }),
                    m_objects.end());
    if (m_band >= p.bands.size())
        m_band = -1;
}

DesignerDocument::State DesignerDocument::state() const
{
    return {m_template, m_page, m_band, m_objects};
}

void DesignerDocument::restore(const State &state)
{
    m_template = state.reportTemplate;
    // The page index is clamped to the restored template's pages, e.g. 2 becomes 1 when only two
    // pages remain.
    m_page = std::clamp(state.page, 0, int(m_template.pages.size()) - 1);
    m_band = state.band;
    m_objects = state.objects;
    validateSelection();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignerDocument::edit(const QString &description, const std::function<void(ReportTemplate &)> &change)
{
    // The current selection is kept as the selection after the change.
    editSelecting(description, change, m_band, m_objects);
}

void DesignerDocument::editSelecting(const QString &description, const std::function<void(ReportTemplate &)> &change,
                                     int band, const QList<ObjectRef> &objects)
{
    const State before = state();
    ReportTemplate edited = m_template;
    change(edited);   // may throw: nothing has changed then
    // Because the serialised XML is compared rather than the structures, a change that leaves the
    // saved form the same adds no step and sends no signal.
    if (edited.toXml() == m_template.toXml())
        return;
    // The page index stays the same; band and objects become the selection after the step. Pushing
    // runs redo at once, and that is what applies the change.
    State after{edited, m_page, band, objects};
    m_undo->push(new DesignerCommand(this, description, before, after));
}

int DesignerDocument::addBand(BandType type, const QString &dataSet, const QString &condition)
{
    const QList<Band> &bands = page().bands;
    const int rank = bandRank(type);
    int at = 0;
    // A band of the same rank as the selected one goes right under it. Otherwise it goes after the
    // last band whose rank is not greater: with bands ranked 0, 1, 3, 6, a new column header (2)
    // goes at index 2.
    if (m_band >= 0 && bandRank(bands[m_band].type) == rank) {
        at = m_band + 1;
    } else {
        for (int i = 0; i < bands.size(); ++i)
            if (bandRank(bands[i].type) <= rank)
                at = i + 1;
    }
    Band band;
    band.type = type;
    // The name comes from the band type, numbered past any name already used in the template.
    band.name = uniqueName(bandTypeName(type));
    // A data header or footer made with its data band selected belongs to that band; the header
    // goes above it.
    if ((type == BandType::DataHeader || type == BandType::DataFooter) && m_band >= 0 && m_band < bands.size()
        && isDataBand(bands[m_band].type)) {
        band.dataBand = bands[m_band].name;
        // A header is inserted at the data band's index, which pushes the data band down one. A
        // footer shares the data band's rank, so it lands just below it.
        if (type == BandType::DataHeader)
            at = m_band;
    }
    // Data, group, data header, data footer and child bands start 5 mm tall; all others start 10
    // mm tall.
    band.height = isDataBand(type) || type == BandType::GroupHeader || type == BandType::GroupFooter
                          || type == BandType::DataHeader || type == BandType::DataFooter || type == BandType::Child
                      ? 5
                      : 10;
    if (isDataBand(type))
        band.dataSet = dataSet;
    if (type == BandType::GroupHeader)
        band.condition = condition.trimmed().isEmpty() ? QStringLiteral("''") : condition;
    // The new band becomes the selected band, with no objects selected; the lambda captures by
    // reference and runs before addBand returns.
    editSelecting(QStringLiteral("Додати смугу"), [&](ReportTemplate &t) { t.pages[m_page].bands.insert(at, band); },
                  at, {});
    return at;
}

void DesignerDocument::removeBand(int band)
{
    if (band < 0 || band >= page().bands.size())
        return;
    // Removing a band clears the selection, since references to later bands would shift.
    editSelecting(QStringLiteral("Видалити смугу"), [&](ReportTemplate &t) { t.pages[m_page].bands.removeAt(band); },
                  -1, {});
}

void DesignerDocument::moveBand(int band, int delta)
{
    // Both the band and its target index must lie on the page; the moved band stays selected at
    // its new index.
    const int to = band + delta;
    if (band < 0 || band >= page().bands.size() || to < 0 || to >= page().bands.size())
        return;
    editSelecting(QStringLiteral("Перемістити смугу"), [&](ReportTemplate &t) { t.pages[m_page].bands.move(band, to); },
                  to, {});
}

void DesignerDocument::setBandHeight(int band, double height)
{
    // A negative height is stored as 0.
    edit(QStringLiteral("Висота смуги"),
         [&](ReportTemplate &t) { t.pages[m_page].bands[band].height = std::max(0.0, height); });
}

ObjectRef DesignerDocument::addObject(int band, ObjectType type, const QPointF &position, const QString &text)
{
    ReportObject o;
    o.type = type;
    o.name = uniqueName(objectPrefix(type));
    // Placed where asked, but inside its band where the band is tall enough.
    const QSizeF size = defaultSize(type);
    // room is the lowest point where the object can start and still end inside the band. For
    // example, with a 10 mm band and a 5 mm text, y is clamped to 0..5. A band shorter than the
    // object gives room 0, so y becomes 0. x is only kept at 0 or more.
    const double room = std::max(0.0, page().bands[band].height - size.height());
    o.geometry = QRectF(QPointF(std::max(0.0, position.x()), std::clamp(position.y(), 0.0, room)), size);
    o.text = text;
    if (type == ObjectType::Barcode && text.isEmpty())
        o.text = QStringLiteral("12345678");
    // The new object is appended, so its index is the band's current object count; it becomes the
    // only selected object.
    ObjectRef ref{band, int(page().bands[band].objects.size())};
    editSelecting(QStringLiteral("Додати об'єкт"), [&](ReportTemplate &t) { t.pages[m_page].bands[band].objects << o; },
                  band, {ref});
    return ref;
}

void DesignerDocument::moveSelection(double dx, double dy, int toBand)
{
    if (m_objects.isEmpty())
        return;
    const QList<Band> &bands = page().bands;
    // With no valid target band, or with the band of the first selected object, each object is
    // moved within its own band; a zero move adds no step.
    if (toBand < 0 || toBand >= bands.size() || toBand == m_objects.first().band) {
        if (dx == 0 && dy == 0)
            return;
        edit(QStringLiteral("Перемістити"), [&](ReportTemplate &t) {
            for (const ObjectRef &r : m_objects) {
                QRectF &g = t.pages[m_page].bands[r.band].objects[r.object].geometry;
                // Each coordinate is kept at 0 or more, so an object stops at its band's top-left
                // corner.
                g.moveTo(std::max(0.0, g.left() + dx), std::max(0.0, g.top() + dy));
            }
        });
        return;
    }
    // Band tops measured from the first band's: an object keeps its place on the page.
    auto offset = [&](int band) {
        double top = 0;
        for (int i = 0; i < band; ++i)
            top += bands[i].height;
        return top;
    };
    QList<ObjectRef> moving = m_objects;
    std::sort(moving.begin(), moving.end(), lastFirst);
    QList<ObjectRef> moved;
    // Moved objects land after the objects the target band keeps, so the ones leaving the target
    // itself are subtracted. For example, a target with 4 objects, 1 of them selected, keeps 3, so
    // the moved ones start at index 3.
    const int first = int(bands[toBand].objects.size() -
                          std::count_if(moving.begin(), moving.end(), [&](const ObjectRef &r) { return r.band == toBand; }));
    for (int i = 0; i < moving.size(); ++i)
        moved << ObjectRef{toBand, first + i};
    editSelecting(
        QStringLiteral("Перемістити"),
        [&](ReportTemplate &t) {
            QList<Band> &target = t.pages[m_page].bands;
            QList<ReportObject> taken;
            for (const ObjectRef &r : moving) {
                ReportObject o = target[r.band].objects.takeAt(r.object);
                // The new top is the old top plus dy, shifted by the difference of the band
                // offsets. For example, top 2 in a band at offset 15, moved to a band at offset 10
                // with dy 0, gives 7. A negative result becomes 0.
                const double top = o.geometry.top() + dy + offset(r.band) - offset(toBand);
                o.geometry.moveTo(std::max(0.0, o.geometry.left() + dx), std::max(0.0, top));
                taken << o;
            }
            // Appended in the order taken, which matches the indexes computed in moved.
            target[toBand].objects << taken;
        },
        toBand, moved);
}

void DesignerDocument::setObjectGeometry(const ObjectRef &ref, const QRectF &geometry)
{
    edit(QStringLiteral("Змінити розмір"), [&](ReportTemplate &t) {
        ReportObject &o = t.pages[m_page].bands[ref.band].objects[ref.object];
        QRectF g = geometry;
        // A line's geometry is stored as given, negative sizes included; other objects are
        // normalised to a non-negative width and height.
        if (o.type != ObjectType::Line)
            g = g.normalized();
        o.geometry = g;
    });
}

void DesignerDocument::deleteSelection()
{
    // With no objects selected, deleting removes the selected band, if there is one.
    if (m_objects.isEmpty()) {
        if (m_band >= 0)
            removeBand(m_band);
        return;
    }
    QList<ObjectRef> doomed = m_objects;
    // Objects are removed last first, so earlier indexes stay valid; the band stays selected and
    // the objects are deselected.
    std::sort(doomed.begin(), doomed.end(), lastFirst);
    editSelecting(
        QStringLiteral("Видалити"),
        [&](ReportTemplate &t) {
            for (const ObjectRef &r : doomed)
                t.pages[m_page].bands[r.band].objects.removeAt(r.object);
        },
        m_band, {});
}

void DesignerDocument::alignSelection(Align how, double grid)
{
    if (m_objects.isEmpty())
        return;
    // The first selected object is the anchor the others line up with, read before the change.
    // ToGrid instead snaps each object on its own, size included.
    const QRectF first = object(m_objects.first()).geometry;
    edit(QStringLiteral("Вирівняти"), [&](ReportTemplate &t) {
        for (const ObjectRef &r : m_objects) {
            QRectF &g = t.pages[m_page].bands[r.band].objects[r.object].geometry;
            switch (how) {
            case Align::Left:
                g.moveLeft(first.left());
                break;
            case Align::Right:
                g.moveRight(first.right());
                break;
            case Align::Top:
                g.moveTop(first.top());
                break;
            case Align::Bottom:
                g.moveBottom(first.bottom());
                break;
            case Align::HorizontalCentre:
                g.moveLeft(first.center().x() - g.width() / 2);
                break;
            case Align::VerticalCentre:
                g.moveTop(first.center().y() - g.height() / 2);
                break;
            case Align::SameWidth:
                g.setWidth(first.width());
                break;
            case Align::SameHeight:
                g.setHeight(first.height());
                break;
            case Align::ToGrid:
                g = QRectF(snap(g.left(), grid), snap(g.top(), grid), snap(g.width(), grid), snap(g.height(), grid));
                break;
            }
            // Each case ends by moving the object back to a non-negative left and top, e.g. when
            // right alignment would give a negative left.
            g.moveTo(std::max(0.0, g.left()), std::max(0.0, g.top()));
        }
    });
}

void DesignerDocument::setObjectText(const ObjectRef &ref, const QString &text)
{
    edit(QStringLiteral("Змінити текст"),
         [&](ReportTemplate &t) { t.pages[m_page].bands[ref.band].objects[ref.object].text = text; });
}

ElementAttributes DesignerDocument::selectionAttributes() const
{
    // Attributes come from the first selected object; with no objects, from the selected band;
    // with neither, from the page.
    if (!m_objects.isEmpty())
        return attributesOf(object(m_objects.first()));
    if (m_band >= 0)
        return attributesOf(band(m_band));
    return attributesOf(page());
}

QString DesignerDocument::selectionContent() const
{
    return m_objects.isEmpty() ? QString() : object(m_objects.first()).text;
}

namespace {

ElementAttributes withAttribute(ElementAttributes attributes, const QString &name, const QString &value)
{
    // Replaces the first attribute with that name, keeping the order, or appends it when there is
    // none.
    for (auto &a : attributes)
        if (a.first == name) {
            a.second = value;
            return attributes;
        }
    attributes.append({name, value});
    return attributes;
}

ElementAttributes withoutAttribute(ElementAttributes attributes, const QString &name)
{
    attributes.removeIf([&](const auto &a) { return a.first == name; });
    return attributes;
}

}  // namespace

void DesignerDocument::checkName(const QString &name, const QString &own) const
{
    // An empty name, or the element's own name in any case, passes unchecked.
    if (name.isEmpty() || name.compare(own, Qt::CaseInsensitive) == 0)
        return;
    // A name must start with a letter or underscore and go on with letters, digits or underscores.
    static const QRegularExpression identifier(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    if (!identifier.match(name).hasMatch())
        throw ReportError(QStringLiteral("Ім'я \"%1\" не годиться: лише літери, цифри та \"_\", на початку літера").arg(name));
    // Band and object names must be unique across all pages, compared ignoring case; a clash
    // throws.
    for (const PageTemplate &p : m_template.pages)
        for (const Band &b : p.bands) {
            bool taken = b.name.compare(name, Qt::CaseInsensitive) == 0;
            for (const ReportObject &o : b.objects)
                taken = taken || o.name.compare(name, Qt::CaseInsensitive) == 0;
            if (taken)
                throw ReportError(QStringLiteral("Ім'я \"%1\" вже має інший об'єкт звіту").arg(name));
        }
}

void DesignerDocument::setSelectionAttribute(const QString &name, const QString &value)
{
    if (name == QLatin1String("name")) {
        // Names are checked before the edit, so a bad one throws without touching the history.
        if (!m_objects.isEmpty())
            checkName(value, object(m_objects.first()).name);
        else if (m_band >= 0) {
            if (value.isEmpty())
                throw ReportError(QStringLiteral("Смуга має мати ім'я"));
            checkName(value, band(m_band).name);
        }
    }
    const QString folder = this->folder();
    edit(QStringLiteral("Властивість \"%1\"").arg(name), [&](ReportTemplate &t) {
        PageTemplate &p = t.pages[m_page];
        if (!m_objects.isEmpty()) {
            // A name goes only to the first selected object, since names must be unique. Any other
            // attribute applies to each selected object whose type has that attribute.
            const QList<ObjectRef> targets = name == QLatin1String("name") ? m_objects.mid(0, 1) : m_objects;
            for (const ObjectRef &r : targets) {
                ReportObject &o = p.bands[r.band].objects[r.object];
                if (!attributeNames(o.type).contains(name))
                    continue;
                ElementAttributes attributes = attributesOf(o);
                // A picture's own bytes go with it unless a file is named instead.
                const QString content = o.type == ObjectType::Picture ? QString::fromLatin1(o.pictureData.toBase64()) : o.text;
                // Each object is rebuilt from its attribute list with the one value changed,
                // passing its content and the document folder for relative files.
                ReportObject changed = objectFromAttributes(o.type, withAttribute(attributes, name, value), content, folder);
                if (o.type == ObjectType::Picture && changed.pictureFile.isEmpty() && !o.pictureFile.isEmpty())
                    changed.pictureData = o.pictureData;   // the file's picture is kept, now embedded
                o = changed;
            }
        } else if (m_band >= 0) {
            Band &b = p.bands[m_band];
            Band changed = bandFromAttributes(withAttribute(attributesOf(b), name, value));
            // A band or page rebuilt from attributes has no children, so its objects or bands are
            // copied back.
            changed.objects = b.objects;
            b = changed;
        } else {
            // The paper's name and its own size would contradict each other: the one typed wins.
            ElementAttributes attributes = attributesOf(p);
            if (name == QLatin1String("paper"))
                attributes = withoutAttribute(withoutAttribute(attributes, QStringLiteral("width")), QStringLiteral("height"));
            else if (name == QLatin1String("width") || name == QLatin1String("height"))
                attributes = withoutAttribute(attributes, QStringLiteral("paper"));
            PageTemplate changed = pageFromAttributes(withAttribute(attributes, name, value));
            changed.bands = p.bands;
            p = changed;
        }
    });
}

void DesignerDocument::setVariables(const QList<ReportVariable> &variables)
{
    // Names are checked before the edit: a name that is empty after trimming, or equal to an
    // earlier one ignoring case, throws.
    for (int i = 0; i < variables.size(); ++i) {
        if (variables[i].name.trimmed().isEmpty())
            throw ReportError(QStringLiteral("Змінна без імені"));
        for (int j = 0; j < i; ++j)
            if (variables[j].name.trimmed().compare(variables[i].name.trimmed(), Qt::CaseInsensitive) == 0)
                throw ReportError(QStringLiteral("Змінна \"%1\" вже є").arg(variables[i].name.trimmed()));
    }
    edit(QStringLiteral("Змінні"), [&](ReportTemplate &t) {
        t.variables = variables;
        // Names are stored trimmed, matching the comparison above.
        for (ReportVariable &v : t.variables)
            v.name = v.name.trimmed();
    });
}

void DesignerDocument::setScript(const QString &script)
{
    edit(QStringLiteral("Сценарій"), [&](ReportTemplate &t) { t.script = script; });
}

QString DesignerDocument::uniqueName(const QString &prefix) const
{
    // Tries prefix1, prefix2 and so on until checkName accepts one, that is, until no band or
    // object on any page uses it.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        try {
            checkName(name, QString());
            return name;
        } catch (const ReportError &) {
        }
    }
}

}  // namespace report
