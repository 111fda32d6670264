/*
 * Moves the price catalog between the database's data sets and a price book's tables. Export reads
 * every row of the catalog, parameter kinds and templates into per-table maps under the price
 * book's own column spellings, then empties the price book and appends all rows inside one backend
 * transaction. Import first fills m_kindMap and m_serviceMap through importKeyed; copyInto then
 * applies them through applyMaps to every later row, so kinds and collections must come before
 * sections. Sections with their four row tables follow under grouped commits, and templates with
 * their items only when no group was lost. ClosingSteps closes the price book and the progress
 * window on every exit, and the two menu commands build an exchange and show Result::text.
 */
#include "journal/PriceBookExchange.h"

#include <QFileInfo>

#include "core/FGreed.h"
#include "data/catalog/CatalogModule.h"
#include "data/pricebook/PriceBookTables.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "db/Connection.h"
#include "paradox/ParadoxBackend.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

QString s(const char *text)
{
    // The literals in this file are UTF-8, so the Cyrillic texts are read as such.
    return QString::fromUtf8(text);
}

// The source row's values under the target's spelling of each column both have.
QVariantMap rowFor(const DataSet &source, const QStringList &targetColumns, const QStringList &skip = {})
{
    // Columns the target lacks are dropped, and target columns the source lacks stay out of the
    // map; for example, a source field "name" lands under the target's "Name".
    QVariantMap row;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const ds::Field &f = source.field(i);
        if (f.kind() != ds::FieldKind::Data || skip.contains(f.name(), Qt::CaseInsensitive))
            continue;
        for (const QString &column : targetColumns)
            if (column.compare(f.name(), Qt::CaseInsensitive) == 0) {
                // When two target columns differ only in case, only the first one gets the value.
                row.insert(column, f.value());
                break;
            }
    }
    return row;
}

// The closing steps of both commands, in every case: the price book and the progress window.
struct ClosingSteps {
    TDM5 &dm5;
    TGreed *progress;
    // Runs on every way out of the scope it is declared in, exceptions included.
    ~ClosingSteps()
    {
        dm5.ClosePriceBook();
        if (progress)
            progress->close();
    }
};

// The target's spelling of `name`, or a null string when no column matches.
QString columnNamed(const QStringList &columns, const QString &name)
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

}  // namespace

QString TPriceBookExchange::Result::text(bool exported) const
{
    QStringList lines;
    lines << (exported ? s("Експорт збірників цін виконано.") : s("Імпорт збірників цін виконано."));
    lines << s("Збірників: %1, розділів: %2, рядків розділів: %3, видів параметрів: %4, шаблонів: %5, рядків шаблонів: %6.")
                 .arg(collections).arg(sections).arg(rows).arg(kinds).arg(templates).arg(items);
    // Only set when the stop came before the last section, so a stop on the last one still reads
    // as complete.
    if (stopped)
        lines << s("Перенесення розділів зупинено користувачем.");
    if (!lost.isEmpty()) {
        // The sections named below were not kept, and the templates were never reached.
        lines << s("База даних не підтвердила останню групу записів (%1), тому ці розділи не збережено, "
                   "а імпорт зупинено до шаблонів:")
                     .arg(lostBecause);
        lines << lost;
    }
    return lines.join(QLatin1Char('\n'));
}

TPriceBookExchange::TPriceBookExchange(TDM2 &dm2, TDM4 &dm4, TDM5 &dm5) : m_dm2(dm2), m_dm4(dm4), m_dm5(dm5) {}

// ---------------------------------------------------------------------------------------------
// export

TPriceBookExchange::Result TPriceBookExchange::Export(const QString &folder, TGreed *progress)
{
    Result result;
    // Wraps the data-set error so the user reads that the price book was left unchanged; used for
    // the check and for every read and write step.
    const auto notDone = [](const ds::DataSetError &e) {
        return ds::DataSetError(s("Експорт збірників цін не виконано, збірник цін залишено без змін.\n") + e.message());
    };
    try {
        m_dm5.CheckPriceBook(folder);
    } catch (const ds::DataSetError &e) {
        throw notDone(e);
    }
    px::ParadoxBackend &book = m_dm5.backend();
    const QList<DataSet *> tables = m_dm5.tables();
    QHash<DataSet *, QStringList> columns;
    QHash<DataSet *, QList<QVariantMap>> rows;
    for (DataSet *t : tables)
        columns.insert(t, book.tableColumns(t->tableName()));

    const ClosingSteps closing{m_dm5, progress};
    if (progress) {
        progress->show();
        // The main bar counts collections; the sub-bar is sized once the sections are reached.
        progress->PBar->showRows(m_dm4.TbService->recordCount());
    }
    try {
        // Everything is read and converted before the price book is touched.
        DataSet &collections = *m_dm4.TbService;
        for (collections.first(); !collections.eof(); collections.next()) {
            rows[m_dm5.TbService] << rowFor(collections, columns[m_dm5.TbService]);
            ++result.collections;
            if (progress)
                progress->PBar->addProgress();
        }
        DataSet &sections = *m_dm4.TsServiceLst;
        if (progress)
            progress->PSubBar->showRows(sections.recordCount());
        const QList<QPair<DataSet *, DataSet *>> sectionTables{
            {m_dm4.TsSrvCat, m_dm5.TbSrvCat}, {m_dm4.TsSrvParam, m_dm5.TbSrvParam},
            {m_dm4.TsSrvTable, m_dm5.TbSrvTable}, {m_dm4.TsSrvNote, m_dm5.TbSrvNote}};
        for (sections.first(); !sections.eof(); sections.next()) {
            rows[m_dm5.TbServiceList] << rowFor(sections, columns[m_dm5.TbServiceList]);
            ++result.sections;
            // Each of the four tables is walked from its first row for every section, and every
            // row read adds to result.rows.
            for (const auto &[from, to] : sectionTables)
                for (from->first(); !from->eof(); from->next()) {
                    rows[to] << rowFor(*from, columns[to]);
                    ++result.rows;
                }
            if (progress) {
                progress->PSubBar->addProgress();
                if (progress->stopRequested()) {
                    // Example: with 10 sections and a stop at recNo 3, 3 < 9 marks it stopped;
                    // last() followed by the loop's next() ends the walk, and the rows read so far
                    // are still written below.
                    result.stopped = sections.recNo() < sections.recordCount() - 1;
                    sections.last();
                }
            }
        }
        DataSet &kinds = *m_dm2.TbTypeParameter;
        for (kinds.first(); !kinds.eof(); kinds.next()) {
            rows[m_dm5.TbTypeParameter] << rowFor(kinds, columns[m_dm5.TbTypeParameter]);
            ++result.kinds;
        }
        // Templates carry their key in "ID_ListServive", their items in ID_ListService; each item
        // keeps its own key, so two items of one section stay two rows.
        DataSet &templates = *m_dm4.TbListService, &items = *m_dm4.TbListServiceLnk;
        const QStringList &templateColumns = columns[m_dm5.TbListService];
        const QStringList &itemColumns = columns[m_dm5.TbListServiceLnk];
        for (templates.first(); !templates.eof(); templates.next()) {
            const QVariant key = templates[s("ID_ListService")].value();
            QVariantMap row = rowFor(templates, templateColumns, {s("ID_ListService")});
            // The template's key moves from ID_ListService into the price book's "ID_ListServive"
            // column.
            row.insert(columnNamed(templateColumns, s("ID_ListServive")), key);
            rows[m_dm5.TbListService] << row;
            ++result.templates;
            // The items are walked from the start for each template, each given this template's
            // key.
            for (items.first(); !items.eof(); items.next()) {
                QVariantMap item = rowFor(items, itemColumns, {s("ID_ListServiceLnk"), s("ID_ListService")});
                // The item's own key goes into the price book table's first column.
                item.insert(itemColumns.first(), items[s("ID_ListServiceLnk")].value());
                item.insert(columnNamed(itemColumns, s("ID_ListService")), key);
                rows[m_dm5.TbListServiceLnk] << item;
                ++result.items;
            }
        }

        book.begin();
        try {
            // Emptying and filling share the transaction, so a failed append also takes back the
            // emptying.
            m_dm5.EmptyPriceBook(folder);
            for (DataSet *t : tables)
                book.appendRows(t->tableName(), rows.value(t));
            book.commit();
        } catch (...) {
            book.rollback();
            throw;
        }
    } catch (const ds::DataSetError &e) {
        // Only data-set errors get the "left unchanged" prefix; any other exception passes through
        // as it is.
        throw notDone(e);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// import

void TPriceBookExchange::applyMaps(DataSet &target)
{
    // Unmapped or null references are left as copied. Example: a section whose ID_Service is "7",
    // with m_serviceMap["7"] = 12, gets 12.
    for (const auto &[column, map] : {std::pair{s("ID_Service"), &m_serviceMap}, std::pair{s("ID_TypeParameter"), &m_kindMap}}) {
        ds::Field *f = target.findField(column);
        if (!f || f->isNull())
            continue;
        const auto it = map->constFind(f->asString());
        if (it != map->constEnd())
            f->setValue(it.value());
    }
}

bool TPriceBookExchange::copyInto(DataSet &target, const QStringList &keys, const QVariantList &keyValues,
                                  const DataSet &source, const QStringList &skip, const QSet<QString> &createdKeys,
                                  const QString &byName)
{
    // With no keys nothing is located, so a new row is always appended.
    bool found = !keys.isEmpty() && target.locate(keys, keyValues, ds::CaseInsensitive);
    // A row this import has just added under a new key is not the price book's row of that key.
    if (found && keys.size() == 1 && createdKeys.contains(target.fieldByName(keys.first()).asString()))
        found = false;
    // A collection or parameter kind an earlier import added under a new key is found by its
    // name, so importing the same price book again adds nothing.
    if (!found && !byName.isEmpty()) {
        // Needs `keys` to be non-empty, since the name match reads the key of the row it finds.
        const QString name = source.fieldByName(QStringLiteral("Name")).asString();
        found = target.locate(QStringLiteral("Name"), name, ds::CaseInsensitive)
                && !createdKeys.contains(target.fieldByName(keys.first()).asString());
    }
    if (found)
        target.edit();
    else
        target.append();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const ds::Field &from = source.field(i);
        if (from.kind() != ds::FieldKind::Data || skip.contains(from.name(), Qt::CaseInsensitive))
            continue;
        ds::Field *to = target.findField(from.name());
        if (!to || to->isReadOnly())
            continue;
        // A found row keeps its key columns; an appended row takes the source's key.
        if (found && keys.contains(to->name(), Qt::CaseInsensitive))
            continue;
        to->setValue(from.value());
    }
    // Runs after the copy so that the mapped keys replace the copied references.
    applyMaps(target);
    return !found;
}

// Rows whose new key the catalog gives (collections, parameter kinds): each price-book key is
// remembered with the catalog key its row has now.
int TPriceBookExchange::importKeyed(DataSet &book, DataSet &catalog, const QString &key, QHash<QString, QVariant> &map,
                                    TGreed *progress)
{
    QSet<QString> created;
    int count = 0;
    for (book.first(); !book.eof(); book.next()) {
        // The map pairs each book key, as text, with the catalog key read after post(), the value
        // the row holds once stored.
        const QVariant old = book[key].value();
        const bool added = copyInto(catalog, {key}, {old}, book, {}, created, QStringLiteral("Name"));
        catalog.post();
        if (added)
            created.insert(catalog[key].asString());
        map.insert(old.toString(), catalog[key].value());
        ++count;
        if (progress)
            progress->PBar->addProgress();
    }
    return count;
}

TPriceBookExchange::Result TPriceBookExchange::Import(const QString &folder, TGreed *progress)
{
    Result result;
    // A second Import on the same object must not reuse the last run's keys.
    m_serviceMap.clear();
    m_kindMap.clear();
    db::Connection &connection = m_dm2.connection();
    const ClosingSteps closing{m_dm5, progress};
    {
        try {
            m_dm5.OpenPriceBook(folder);
        } catch (const ds::DataSetError &e) {
            throw ds::DataSetError(s("Імпорт збірників цін не виконано.\n") + e.message());
        }
        if (progress) {
            progress->show();
            progress->PBar->showRows(m_dm5.TbService->recordCount());
            progress->PSubBar->showRows(m_dm5.TbServiceList->recordCount());
        }

        // Parameter kinds before the sections, whose parameters and notes refer to them.
        result.kinds = importKeyed(*m_dm5.TbTypeParameter, *m_dm2.TbTypeParameter, s("ID_TypeParameter"), m_kindMap, nullptr);
        // Kinds are imported without progress because the main bar was sized for collections.
        result.collections = importKeyed(*m_dm5.TbService, *m_dm4.TbService, s("ID_Service"), m_serviceMap, progress);

        // Each section with its rows whole or not at all (committed in groups); sections and
        // their rows keep their keys.
        db::GroupedCommits commits(connection);
        // Rows of each section of the group not yet committed, so that a refused commit takes
        // them out of the count as well.
        QList<int> pendingRows;
        // Takes the refused group back out of the counts: one section per lost record and the rows
        // the pendingRows list still holds.
        const auto groupLost = [&](const db::GroupNotStored &error) {
            result.sections -= int(error.records().size());
            for (const int rows : std::as_const(pendingRows))
                result.rows -= rows;
            pendingRows.clear();
            result.lost = error.records();
            result.lostBecause = error.message();
        };
        DataSet &bookSections = *m_dm5.TbServiceList, &sections = *m_dm4.TsServiceLst;
        const QString sectionKey = s("ID_ServiceList");
        const QList<std::tuple<DataSet *, DataSet *, QString>> sectionTables{
            {m_dm5.TbSrvCat, m_dm4.TsSrvCat, s("ID_ServiceCat")},
            {m_dm5.TbSrvParam, m_dm4.TsSrvParam, s("ID_ServiceParam")},
            {m_dm5.TbSrvTable, m_dm4.TsSrvTable, s("ID_ServiceTbl")},
            {m_dm5.TbSrvNote, m_dm4.TsSrvNote, s("ID_ServiceNote")}};
        for (bookSections.first(); !bookSections.eof(); bookSections.next()) {
            // A failing section is cancelled, rolled back and rethrown, which ends the whole
            // import.
            commits.beginRecord();
            int sectionRows = 0;
            try {
                // Note is left out of the copy and set from its text on the next line.
                copyInto(sections, {sectionKey}, {bookSections[sectionKey].value()}, bookSections, {s("Note")}, {});
                sections[s("Note")].setValue(bookSections[s("Note")].asString());
                sections.post();
                for (const auto &[from, to, key] : sectionTables)
                    for (from->first(); !from->eof(); from->next()) {
                        copyInto(*to, {key}, {(*from)[key].value()}, *from, {}, {});
                        to->post();
                        ++sectionRows;
                    }
            } catch (...) {
                // Leaves no data set in edit with half a section in it.
                for (DataSet *set : {&sections, m_dm4.TsSrvCat, m_dm4.TsSrvParam, m_dm4.TsSrvTable, m_dm4.TsSrvNote})
                    if (set->isEditing())
                        set->cancel();
                commits.rollbackRecord();
                throw;
            }
            ++result.sections;
            result.rows += sectionRows;
            // Kept until the group commits, which commitRecord signals by leaving no pending
            // records.
            pendingRows << sectionRows;
            try {
                commits.commitRecord(s("розділ %1").arg(bookSections[sectionKey].asString()));
                if (commits.pendingRecords() == 0)
                    pendingRows.clear();
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
                // No further sections are tried once a group has been refused.
                break;
            }
            if (progress) {
                progress->PSubBar->addProgress();
                if (progress->stopRequested()) {
                    result.stopped = bookSections.recNo() < bookSections.recordCount() - 1;
                    bookSections.last();
                }
            }
        }

        if (result.lost.isEmpty()) {
            try {
                // The last group, still open after the loop, is committed here.
                commits.commitGroup();
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
            }
        }
        // The templates name the sections that were lost: they wait for a rerun.
        if (!result.lost.isEmpty())
            return result;

        DataSet &bookTemplates = *m_dm5.TbListService, &bookItems = *m_dm5.TbListServiceLnk;
        DataSet &templates = *m_dm4.TbListService, &items = *m_dm4.TbListServiceLnk;
        const QString bookTemplateKey = bookTemplates.field(0).name();
        for (bookTemplates.first(); !bookTemplates.eof(); bookTemplates.next()) {
            // An empty template table has nothing to match, so each template is appended.
            const QStringList byName = templates.isEmpty() ? QStringList() : QStringList{s("Name")};
            copyInto(templates, byName, {bookTemplates[s("Name")].value()}, bookTemplates,
                     {bookTemplateKey, s("ID_ListServive"), s("ID_ListService")}, {});
            templates.post();
            ++result.templates;
            const QString bookItemKey = bookItems.field(0).name();
            for (bookItems.first(); !bookItems.eof(); bookItems.next()) {
                // An item is one line of its template: its section and its line number.
                copyInto(items, {s("ID_ServiceList"), s("Number")}, {bookItems[s("ID_ServiceList")].value(), bookItems[s("Number")].value()},
                         bookItems, {bookItemKey, s("ID_ListService"), s("ID_ListServiceLnk")}, {});
                items.post();
                ++result.items;
            }
        }
        templates.close();
        // Reopening re-reads the templates as they are now stored.
        templates.open();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// menu commands

void TPriceBookExchange::N48Click(QWidget *parent)
{
    // The price book exists already: its tables are filled in place, so no "replace?" question.
    const QString file = ui::getSaveFileName(parent, s("Експорт збірників цін"), s("Базы данных (service.db)|service.db"),
                                             s("service.db"), QString(), false);
    // Silently does nothing when no file was chosen or a data module is absent.
    if (file.isEmpty() || !DM2() || !DM4())
        return;
    try {
        TPriceBookExchange exchange(*DM2(), *DM4(), *DM5());
        // The price book is the folder that holds the chosen file.
        const Result result = exchange.Export(QFileInfo(file).absolutePath(), Greed());
        ui::messageBox(result.text(true), ui::Icon::Information, ui::Buttons::Ok, QString(), parent);
    } catch (...) {
        ui::showCurrentException(parent);
    }
}

void TPriceBookExchange::N44Click(QWidget *parent)
{
    const QString file = ui::getOpenFileName(parent, QString(), s("База данных сборника цен (Service.db)|Service.db"),
                                             s("Service.db"), s("."));
    // The chosen name must be an existing file before anything is opened.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !DM2() || !DM4())
        return;
    try {
        TPriceBookExchange exchange(*DM2(), *DM4(), *DM5());
        const Result result = exchange.Import(QFileInfo(file).absolutePath(), Greed());
        // A warning icon when sections were lost, since the import then stopped before the
        // templates.
        ui::messageBox(result.text(false), result.lost.isEmpty() ? ui::Icon::Information : ui::Icon::Warning, ui::Buttons::Ok, QString(), parent);
    } catch (...) {
        ui::showCurrentException(parent);
    }
}
