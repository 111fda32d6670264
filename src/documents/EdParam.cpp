/*
 * Edits the parameter values of the estimate section the grid stands on: LoadParams fills a
 * two-column table from the parameter rows and their kinds, showing each number as text, and
 * StoreParams reads edited text back into numbers and posts it. Edits are stored, through
 * storeInto, when the grid moves to another section, when the window loses activation and when it
 * closes; storeInto moves the section set back to the section the values were typed for. m_busy
 * marks table changes the code makes itself, m_switching blocks re-entry while the section set is
 * moved, and m_closing makes a refused value wait for the close question. Each value cell's
 * drop-down choices are filled when the cell becomes current.
 */
#include "documents/EdParam.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "documents/EditorParts.h"
#include "documents/ParamKinds.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

namespace {

// The one window instance, handed out by EditParam and released by DestroyEditParam.
ui::SingleWindow<TEditParam> g_editParam;
// Item data role holding a value cell's drop-down choices, read by the delegate when it builds the
// editor.
const int kPickRole = Qt::UserRole + 1;
const QString kTypeParameter = QStringLiteral("ID_TypeParameter");

// Hands a double-click on the watched box to `act`; the box keeps it (selecting a word) unless
// `act` took it.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(std::function<bool()> act, QObject *parent) : QObject(parent), m_act(std::move(act)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is swallowed only when the action reports it handled the double-click;
        // otherwise the line edit gets it as usual.
        if (event->type() == QEvent::MouseButtonDblClick && m_act())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_act;
};

// The value column edits in a drop-down that also takes typed text. A cell becomes editable as
// soon as it is current, so a double-click on a value lands in its editor: the editor passes it
// on with the text it shows.
class PickDelegate : public QStyledItemDelegate {
public:
    PickDelegate(std::function<bool(const QString &)> doubleClicked, QObject *parent)
        : QStyledItemDelegate(parent), m_doubleClicked(std::move(doubleClicked))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The choices come from the cell's kPickRole data, so FillPickList must have run for the
        // row before its editor opens.
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setMaxVisibleItems(20);
        combo->addItems(index.data(kPickRole).toStringList());
        const auto act = m_doubleClicked;
        // The filter is parented to the combo, so it dies with the editor; the action is copied so
        // the lambda does not depend on the delegate.
        combo->lineEdit()->installEventFilter(new DoubleClickFilter([act, combo] { return act(combo->currentText()); }, combo));
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Edit text, not a list index, so a value that is not among the choices still shows.
        static_cast<QComboBox *>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The typed text is written even when it matches no choice; StoreParams decides whether it
        // can be read.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    std::function<bool(const QString &)> m_doubleClicked;
};

QString refusedText(const QStringList &refused)
{
    return QStringLiteral("Значення не збережено, бо їх неможливо прочитати як значення цього виду параметру:\n")
           + refused.join(QLatin1Char('\n'));
}

// Drops CRLF pairs outright, collapses runs of spaces and trims, e.g. "Wood\r\n  frame " becomes
// "Wood  frame " and then "Wood frame".
QString cleanCategory(QString text)
{
    text.remove(QStringLiteral("\r\n"));
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

}  // namespace

TEditParam *EditParam(QWidget *parent)
{
    return g_editParam.get(parent);
}

void DestroyEditParam()
{
    g_editParam.destroy();
}

TEditParam::TEditParam(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TEditParam"));
    setWindowTitle(QStringLiteral("Параметри кошториса"));
    resize(820, 520);
    TDM4 *dm = DM4();
    auto *outer = new QVBoxLayout(this);
    auto *across = new QSplitter(Qt::Horizontal, this);
    auto *down = new QSplitter(Qt::Vertical, across);
    DBGrid1 = new QTableView(down);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto *model = new ds::DataSetModel(dm->TbCostLnk, DBGrid1);
    model->setColumns({{QStringLiteral("Name"), QStringLiteral("Найменування розділу"), 420}});
    new ds::DataSetView(DBGrid1, model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ListEdit = new QTableWidget(0, 2, down);
    ListEdit->setObjectName(QStringLiteral("ListEdit"));
    ListEdit->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значення")});
    ListEdit->horizontalHeader()->setStretchLastSection(true);
    ListEdit->setColumnWidth(0, 300);
    // A double-click inside an open editor reaches ListEditDblClick through the delegate.
    ListEdit->setItemDelegateForColumn(1, new PickDelegate([this](const QString &value) { return ListEditDblClick(value); }, ListEdit));
    ListEdit->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ListMemo = new QPlainTextEdit(across);
    ListMemo->setObjectName(QStringLiteral("ListMemo"));
    ListMemo->setReadOnly(true);
    across->setStretchFactor(0, 3);
    across->setStretchFactor(1, 1);
    outer->addWidget(across);

    // Only user edits mark the list changed; fills done under m_busy do not.
    connect(ListEdit, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *) {
        if (!m_busy)
            ListChanged = true;
    });
    // Kept as a member so the way a document is opened can be replaced.
    openDocument = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // Handles a double-click on a cell whose editor is not open; the result is ignored here.
    connect(ListEdit, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (const QTableWidgetItem *value = ListEdit->item(row, 1))
            ListEditDblClick(value->text());
    });
    connect(ListEdit, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_busy)
            FillPickList();
    });
    // The grid moves the section; the values go to the section they were typed for.
    connect(dm->TbCostLnk, &DataSet::currentChanged, this, [this] {
        // A hidden window does not react to the grid moving; the values are stored into the
        // section recorded in SectionId.
        if (!m_busy && !m_switching && isVisible())
            SwitchSection();
    });
}

TEditParam::~TEditParam() = default;

void TEditParam::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for reloads; a spontaneous one, sent by the window system,
    // keeps the table as it is.
    if (!event->spontaneous())
        LoadParams();
}

void TEditParam::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Gaining activation reloads, since the sets may have changed in other windows; losing it
    // stores pending edits.
    if (event->type() != QEvent::ActivationChange || m_busy || m_switching || m_closing || !isVisible())
        return;
    if (isActiveWindow()) {
        LoadParams();
    } else {
        try {
            // Errors are shown here because an event handler cannot pass them on.
            storeInto(SectionId);
        } catch (...) {
            ui::showCurrentException(this);
        }
    }
}

void TEditParam::done(int result)
{
    // Esc and the close box must always be able to close the window: a value that cannot be
    // stored (or a store the database refuses, a lost connection) is named, and the user keeps
    // the window to correct it or closes it without the value.
    bool stored = false;
    QString lost;
    m_refused.clear();
    // While m_closing is set, StoreParams neither restores refused text nor shows its own message;
    // done asks one combined question instead.
    m_closing = true;
    try {
        stored = storeInto(SectionId);
    } catch (...) {
        lost = QStringLiteral("Значення параметрів не збережено: ") + ui::currentExceptionText();
    }
    m_closing = false;
    if (!stored && lost.isEmpty())
        lost = refusedText(m_refused);
    if (!stored
        && ui::messageBox(lost + QStringLiteral("\n\nЗакрити вікно без цих змін?"), ui::Icon::Warning, ui::Buttons::YesNo,
                          {}, this)
               != ui::Answer::Yes)
        return;
    // What was given up is not tried again as the window loses its activation on the way out.
    QScopedValueRollback<bool> closing(m_closing, true);
    QDialog::done(result);
}

bool TEditParam::ListEditDblClick(const QString &value)
{
    // Whether the file opened decides whether the double-click is swallowed.
    return editorparts::openDocumentFile(value.trimmed(), openDocument);
}

QStringList TEditParam::pickList(int row) const
{
    const QTableWidgetItem *item = ListEdit->item(row, 1);
    return item ? item->data(kPickRole).toStringList() : QStringList();
}

void TEditParam::LoadParams()
{
    TDM4 *dm = DM4();
    DataSet &sections = *dm->TbCostLnk;
    DataSet &params = *dm->TbCostParam;
    DataSet &kinds = *DM2()->TbTypeParameter;
    m_busy = true;
    ListEdit->setRowCount(0);
    m_rows.clear();
    // Remembered so that later edits are stored into this section even after the grid has moved.
    SectionId = sections.isActive() && !sections.isEmpty() ? sections.fieldByName(QStringLiteral("ID_CostLnk")).value() : QVariant();
    if (SectionId.isValid()) {
        for (params.first(); !params.eof(); params.next()) {
            // Parameters whose kind is missing get no table row, so m_rows and the table rows keep
            // the same indexes.
            if (!kinds.locate(kTypeParameter, params.fieldByName(kTypeParameter).value()))
                continue;
            Row r;
            r.idCostParam = params.fieldByName(QStringLiteral("ID_CostParam")).value();
            r.kind = kinds.fieldByName(QStringLiteral("ID_TypeValue")).asInteger();
            r.loaded = paramkinds::Show(r.kind, params.fieldByName(QStringLiteral("PValue")).asFloat());
            const int row = ListEdit->rowCount();
            ListEdit->insertRow(row);
            auto *key = new QTableWidgetItem(kinds.fieldByName(QStringLiteral("Name")).asString());
            key->setFlags(key->flags() & ~Qt::ItemIsEditable);
            ListEdit->setItem(row, 0, key);
            ListEdit->setItem(row, 1, new QTableWidgetItem(r.loaded));
            m_rows.append(r);
        }
    }
    // The fill itself is not an edit; m_busy is still set, so the current-cell change does not
    // fill choices and FillPickList runs once here.
    ListChanged = false;
    if (!m_rows.isEmpty())
        ListEdit->setCurrentCell(0, 1);
    m_busy = false;
    FillPickList();
}

bool TEditParam::StoreParams()
{
    DataSet &params = *DM4()->TbCostParam;
    QStringList refused;
    for (int row = 0; row < m_rows.size(); ++row) {
        Row &r = m_rows[row];
        const QString text = ListEdit->item(row, 1) ? ListEdit->item(row, 1)->text() : QString();
        // Comparing with the shown text leaves an untouched value exactly as stored, without a
        // round trip through Show and Read.
        if (text == r.loaded)
            continue;   // unchanged: the stored value stays exactly as it is
        const std::optional<double> value = paramkinds::Read(r.kind, text);
        // A text the kind cannot read, or a parameter row no longer found, is refused; the other
        // rows are still posted one by one.
        if (!value || !params.locate(QStringLiteral("ID_CostParam"), r.idCostParam)) {
            refused << QStringLiteral("«%1»: «%2»").arg(ListEdit->item(row, 0)->text(), text);
            continue;
        }
        params.edit();
        params.fieldByName(QStringLiteral("PValue")).setValue(*value);
        params.post();
        // Stored text becomes the new baseline, so a second store does not write it again.
        r.loaded = text;
    }
    ListChanged = false;
    m_refused = refused;
    // Closing, the refused text stays for the user to correct should the window stay open.
    if (!refused.isEmpty() && !m_closing) {
        // Shown as stored again, so what the user sees is what the estimate uses.
        m_busy = true;
        // Every row, accepted ones included, is shown again from its stored number.
        for (int row = 0; row < m_rows.size(); ++row) {
            if (ListEdit->item(row, 1) && params.locate(QStringLiteral("ID_CostParam"), m_rows.at(row).idCostParam)) {
                m_rows[row].loaded = paramkinds::Show(m_rows.at(row).kind, params.fieldByName(QStringLiteral("PValue")).asFloat());
                ListEdit->item(row, 1)->setText(m_rows.at(row).loaded);
            }
        }
        m_busy = false;
        ui::messageBox(refusedText(refused),
                       ui::Icon::Warning, ui::Buttons::Ok, {}, this);
    }
    return refused.isEmpty();
}

bool TEditParam::storeInto(const QVariant &sectionId)
{
    // With no section loaded there is nothing to store; a call made while already storing returns
    // at once.
    if (!sectionId.isValid() || m_switching)
        return true;
    // The cell being edited reaches its item.
    for (QComboBox *open : ListEdit->viewport()->findChildren<QComboBox *>())
        emit ListEdit->itemDelegateForColumn(1)->commitData(open);
    bool changed = ListChanged;
    for (int row = 0; !changed && row < m_rows.size(); ++row)
        changed = ListEdit->item(row, 1) && ListEdit->item(row, 1)->text() != m_rows.at(row).loaded;
    if (!changed)
        return true;
    DataSet &sections = *DM4()->TbCostLnk;
    m_switching = true;
    // The grid's row is remembered; back returns to it, swallowing errors as it also runs on the
    // failure path, and always clears m_switching.
    const QVariant current = sections.isEmpty() ? QVariant() : sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    const auto back = [&] {
        try {
            if (current.isValid() && current != sectionId)
                sections.locate(QStringLiteral("ID_CostLnk"), current);
        } catch (...) {
        }
        m_switching = false;
    };
    bool stored = true;
    try {
        // If the section can no longer be found nothing is stored and the call counts as a
        // success.
        if (current == sectionId || sections.locate(QStringLiteral("ID_CostLnk"), sectionId))
            stored = StoreParams();
    } catch (...) {
        back();
        throw;
    }
    back();
    return stored;
}

void TEditParam::SwitchSection()
{
    try {
        // Stores into SectionId, still the section just left, before LoadParams replaces it with
        // the new one.
        storeInto(SectionId);
    } catch (...) {
        ui::showCurrentException(this);
    }
    LoadParams();
}

void TEditParam::loadPickList(int row, const QList<QPair<QString, QString>> &rows)
{
    QStringList items;
    // A single range row gives no choices. Rows with an empty first value are skipped, and the
    // second value is shown when present: {("1","One"),("2","")} gives ["One","2"].
    if (rows.size() > 1) {
        for (const auto &[first, second] : rows) {
            if (first.isEmpty())
                continue;
            items << (second.isEmpty() ? first : second);
        }
    }
    ListEdit->item(row, 1)->setData(kPickRole, items);
}

void TEditParam::FillPickList()
{
    const int row = ListEdit->currentRow();
    if (row < 0 || row >= m_rows.size() || m_busy)
        return;
    TDM4 *dm = DM4();
    DataSet &params = *dm->TbCostParam;
    if (!params.locate(QStringLiteral("ID_CostParam"), m_rows.at(row).idCostParam))
        return;
    const int kind = m_rows.at(row).kind;
    const QVariant kindId = params.fieldByName(kTypeParameter).value();
    m_busy = true;
    // Choices and memo are cleared first, so a failed look-up leaves none from the previous row.
    ListEdit->item(row, 1)->setData(kPickRole, QStringList());
    ListMemo->clear();
    try {
        const QVariant section = dm->TbCostLnk->fieldByName(QStringLiteral("ID_ServiceList")).value();
        DataSet &catalog = *dm->TsServiceLst;
        if (catalog.locate(QStringLiteral("ID_ServiceList"), section)) {
            // The memo shows the note for this parameter kind when there is one, else the catalog
            // entry's note.
            if (dm->TsSrvNote->locate(kTypeParameter, kindId))
                ListMemo->setPlainText(dm->TsSrvNote->fieldByName(QStringLiteral("Name")).asString());
            else
                ListMemo->setPlainText(catalog.fieldByName(QStringLiteral("Note")).asString());
            // Parameters numbered under 10 take their range through TsSrvParam's value kind; the
            // others take it from the notes.
            if (params.fieldByName(QStringLiteral("Number")).asInteger() < 10) {
                if (dm->TsSrvParam->locate(kTypeParameter, kindId))
                    loadPickList(row, dm->ParamRangeValues(section, dm->TsSrvParam->fieldByName(QStringLiteral("ID_TypeValue")).asInteger()));
            } else {
                loadPickList(row, dm->NoteRangeValues(section, kindId));
            }
        }
        QStringList items = ListEdit->item(row, 1)->data(kPickRole).toStringList();
        // For kind 2 the range choices are dropped; only the fixed choices below remain.
        if (kind == 2)
            items.clear();
        if (kind == 4 && catalog.isActive() && !catalog.isEmpty()) {
            // Climbs at most three levels through ID_ServiceLnk, re-checking TsSrvCat after each
            // move, until it holds categories.
            for (int up = 0; up < 3 && dm->TsSrvCat->isEmpty() && catalog.fieldByName(QStringLiteral("ID_ServiceLnk")).asInteger() > 0;
                 ++up) {
                if (!catalog.locate(QStringLiteral("ID_ServiceList"), catalog.fieldByName(QStringLiteral("ID_ServiceLnk")).value()))
                    break;
            }
            for (dm->TsSrvCat->first(); !dm->TsSrvCat->eof(); dm->TsSrvCat->next())
                items << cleanCategory(dm->TsSrvCat->fieldByName(QStringLiteral("Name")).asString());
        }
        // The kind's fixed choices always come last.
        items << paramkinds::FixedChoices(kind);
        ListEdit->item(row, 1)->setData(kPickRole, items);
    } catch (...) {
        // On failure the cell keeps whatever loadPickList already set.
        m_busy = false;
        ui::showCurrentException(this);
        return;
    }
    m_busy = false;
}
