/*
 * Builds the list windows for a section's parameters, categories, notes, price table and kinds of
 * parameter, once each, and keeps them in guarded pointers so a later call returns the same
 * window. Each getter fills a list descriptor for its data set from DM4() (the kinds come from
 * DM2()) and, where rows are edited in a form, an editor factory that the list calls. The
 * parameter and note editors share a kind drop-down whose button opens the kinds list in select
 * mode and copies the chosen code back. The price table is edited in its grid instead and can take
 * rows pasted as text through PastePriceRows. DestroySrvDetailLists deletes whatever was built so
 * the getters start over.
 */
#include "directories/SrvDetailLists.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "directories/CatalogEditor.h"
#include "directories/CatalogLists.h"
#include "directories/ListForm.h"
#include "ui/MessageBoxes.h"

namespace {

// Each is null until its getter first builds the window. QPointer turns it null again if the
// window is deleted elsewhere, for example with its parent, and the getter then builds a new one.
QPointer<ListForm> g_param, g_cat, g_note, g_table, g_types;
QPointer<QWidget> g_owner;

// Remembers the first non-null owner given to any getter, so a later call with null gets that
// window as parent. Only the first creation of each list uses the parent; later calls return the
// stored window whatever owner they pass.
QWidget *ownerOf(QWidget *owner)
{
    if (owner && !g_owner)
        g_owner = owner;
    return owner ? owner : g_owner.data();
}

// The kind drop-down with the button that picks a kind from the list of kinds.
QComboBox *addKindChooser(CatalogEditor *editor, ds::DataSet *set)
{
    QComboBox *combo = editor->addLookup(QStringLiteral("ID_TypeParameter"), QStringLiteral("Вид параметру"),
                                         *DM2()->TbTypeParameter, QStringLiteral("ID_TypeParameter"), QStringLiteral("Name"));
    auto *pick = new QToolButton(editor);
    pick->setObjectName(QStringLiteral("sbTypeParameter"));
    pick->setText(QStringLiteral("…"));
    pick->setToolTip(QStringLiteral("Список видів параметрів"));
    // Puts the drop-down and the button on one row. The row holding the combo is taken out of the
    // form, rebuilt as a horizontal layout with the combo stretched, and put back at the same
    // index under its old label. Without a form layout, or with the combo not in it, the button
    // stays outside any layout.
    if (auto *form = editor->findChild<QFormLayout *>()) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(combo, &row, &role);
        if (row >= 0) {
            QFormLayout::TakeRowResult taken = form->takeRow(row);
            auto *line = new QHBoxLayout;
            line->addWidget(combo, 1);
            line->addWidget(pick);
            form->insertRow(row, taken.labelItem ? taken.labelItem->widget() : nullptr, line);
            // takeRow hands over its layout items; deleting them frees only the item wrappers,
            // while the label and combo live on in the new row.
            delete taken.labelItem;
            delete taken.fieldItem;
        }
    }
    // Opens the kinds list modally in select mode. Only when it comes back with the Ok hint is the
    // code of the kinds table's current row copied into the edited row's ID_TypeParameter, which
    // the lookup drop-down then shows. Errors from the write are shown over the editor instead of
    // leaving the slot.
    QObject::connect(pick, &QToolButton::clicked, editor, [editor, set] {
        ListForm *kinds = TypeParameterList();
        kinds->setHint(QLatin1String(formmode::Select));
        kinds->exec();
        if (kinds->hint() != QLatin1String(formmode::Ok))
            return;
        try {
            set->fieldByName(QStringLiteral("ID_TypeParameter"))
                .setValue(DM2()->TbTypeParameter->fieldByName(QStringLiteral("ID_TypeParameter")).value());
        } catch (...) {
            ui::showCurrentException(editor);
        }
    });
    return combo;
}

// The kind's name, as the drop-down shows it, copied into the row before it is stored.
void copyKindName(ds::DataSet *set, const QString &target)
{
    // If the lookup gives an invalid QVariant, the target is set to an empty string, so a name
    // from an earlier kind never stays behind.
    const QVariant name = DM2()->TbTypeParameter->lookup(QStringLiteral("ID_TypeParameter"),
                                                           set->fieldByName(QStringLiteral("ID_TypeParameter")).value(),
                                                           QStringLiteral("Name"));
    set->fieldByName(target).setValue(name.isValid() ? name.toString() : QString());
}

// The price table: edited in its grid, no editor; "Вставити" pastes rows from the clipboard.
class TListSrvTable : public ListForm {
public:
    TListSrvTable(const ListDescriptor &d, QWidget *parent) : ListForm(d, parent)
    {
        // Cells are edited in place, so selection works per cell rather than per row.
        grid()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
        grid()->setSelectionBehavior(QAbstractItemView::SelectItems);
        // The base form's own handlers for create and change are disconnected first. New then
        // appends a blank row in the grid, and Change only puts the current row into edit mode
        // instead of opening an editor. With no rows, Change does nothing.
        for (QAction *a : {createAction(), changeAction()})
            disconnect(a, &QAction::triggered, this, nullptr);
        connect(createAction(), &QAction::triggered, this, [this] { appendRow(); });
        connect(changeAction(), &QAction::triggered, this, [this] {
            try {
                if (hasRows())
                    descriptor().dataSet->edit();
            } catch (...) {
                ui::showCurrentException(this);
            }
        });
        // The paste item sits in the context menu just before the choose item.
        m_paste = new QAction(QStringLiteral("Вставити"), this);
        m_paste->setObjectName(QStringLiteral("N2"));
        contextMenu()->insertAction(chooseAction(), m_paste);
        connect(m_paste, &QAction::triggered, this, [this] { N2Click(); });
    }

    int exec() override
    {
        // An empty table gets one blank row before it is shown, so the grid opens with a cell to
        // type in.
        if (!hasRows())
            appendRow();
        return ListForm::exec();
    }

    // Only clipboard text is read; anything else is ignored without a message. A non-empty result
    // from PastePriceRows is either the parse message or the database error text, and it is shown
    // as an error box. An empty result means the rows were stored or there was nothing to paste.
    void N2Click()
    {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasText())
            return;
        const QString message = PastePriceRows(data->text());
        if (!message.isEmpty())
            ui::messageBox(message, ui::Icon::Error, ui::Buttons::Ok, {}, this);
    }

    QAction *pasteAction() const { return m_paste; }

private:
    // Errors from append are shown in a box over the list instead of leaving the slot.
    void appendRow()
    {
        try {
            descriptor().dataSet->append();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    QAction *m_paste = nullptr;
};

// The kinds, sortable by name (as first shown) or by code; the current kind stays current.
class TListTypeParameter : public ListForm {
public:
    // Adds a strip of two checkable sort buttons above the list. The shared QButtonGroup is
    // exclusive by default, so checking one unchecks the other. The name button starts checked,
    // which sets only its look; no sort is applied here.
    TListTypeParameter(const ListDescriptor &d, QWidget *parent) : ListForm(d, parent)
    {
        chooseAction()->setToolTip(QStringLiteral("Обрати"));
        auto *strip = new QWidget(this);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(this);
        const auto button = [&](const char *name, const QString &text, const QString &order) {
            auto *b = new QToolButton(strip);
            b->setObjectName(QLatin1String(name));
            b->setText(text);
            b->setCheckable(true);
            group->addButton(b);
            row->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, order] { sortBy(order); });
            return b;
        };
        button("sbSortName", QStringLiteral("Сортування по найменуванню"), QStringLiteral("Name"))->setChecked(true);
        button("sbSortCode", QStringLiteral("Сортування по номеру"), QStringLiteral("ID_TypeParameter"));
        row->addStretch();
        addHeaderWidget(strip);
    }

    // Keeps the user's place across the re-sort. The code of the current kind is read first, the
    // query is rerun in the new order, and the cursor is moved back to that code. On an empty set
    // there is no key, and the cursor stays where the requery left it. Example: with kind 7
    // current, sorting by code requeries and locates 7 again.
    void sortBy(const QString &order)
    {
        ds::DataSet &set = *descriptor().dataSet;
        try {
            const QVariant key = set.isEmpty() ? QVariant() : set.fieldByName(QStringLiteral("ID_TypeParameter")).value();
            set.setOrder(order);
            set.requery();
            if (key.isValid())
                set.locate(QStringLiteral("ID_TypeParameter"), key);
        } catch (...) {
            ui::showCurrentException(this);
        }
    }
};

// Labels and stored codes for the format radio group of the kinds editor. The buttons follow list
// order, not code order, so "площа, млн.га" (13) comes before the perimeter entries 11 and 12.
const QList<QPair<QString, int>> kKinds{
    {QStringLiteral("дробне"), 0},        {QStringLiteral("ціле"), 1},           {QStringLiteral("логічне"), 2},
    {QStringLiteral("грошове"), 3},       {QStringLiteral("категорія"), 4},      {QStringLiteral("масштаб"), 5},
    {QStringLiteral("клас точності"), 6}, {QStringLiteral("точність ходу"), 7},  {QStringLiteral("площа, кв.м"), 8},
    {QStringLiteral("площа, га"), 9},     {QStringLiteral("площа, тис.га"), 10}, {QStringLiteral("площа, млн.га"), 13},
    {QStringLiteral("периметр, м"), 11},  {QStringLiteral("периметр, км"), 12},  {QStringLiteral("кількість ділянок"), 14},
    {QStringLiteral("кількість точок"), 15}};

// Reads one part of a pasted cell: "," and "." both count as the decimal separator.
bool readNumber(const QString &text, double &value)
{
    // Example: " 12,5 " becomes "12.5" and reads as 12.5. A thousands separator breaks it:
    // "1,200.5" turns into "1.200.5" and fails, as does an empty part.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

}  // namespace

// Parses the whole text before touching the table, so a bad cell leaves the table unchanged. Lines
// split on LF or CRLF and cells on '|', with empty cells dropped. A cell is read as days before
// its first '/' and price after it, and cells with no '/' are skipped. Example:
// "10/250|note|5,5/120" gives the rows (10 days, 250) and (5.5 days, 120). Returns an empty string
// on success or when no cell held a '/', otherwise the message to show.
QString PastePriceRows(const QString &text)
{
    struct Row {
        double days, price;
    };
    QList<Row> rows;
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    const QStringList lines = text.split(lineBreak);
    for (int l = 0; l < lines.size(); ++l) {
        // Because empty parts are dropped, the cell number in an error counts only non-empty
        // cells: in "||x/1" the bad cell is cell 1.
        const QStringList cells = lines.at(l).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (int c = 0; c < cells.size(); ++c) {
            const QString &cell = cells.at(c);
            const int slash = cell.indexOf(QLatin1Char('/'));
            if (slash < 0)
                continue;
            Row r{};
            // Everything after the first slash is the price, so "3/4/5" fails on "4/5" and stops
            // the whole paste.
            if (!readNumber(cell.left(slash), r.days) || !readNumber(cell.mid(slash + 1), r.price))
                return QStringLiteral("Рядок %1, комірка %2 \"%3\": дні та ціна мають бути числами. Таблицю не змінено.")
                    .arg(l + 1)
                    .arg(c + 1)
                    .arg(cell.trimmed());
            rows.append(r);
        }
    }
    if (rows.isEmpty())
        return {};
    TDM4 *dm = DM4();
    ds::DataSet &table = *dm->TbSrvTable;
    try {
        // All rows are appended inside one transaction on DM2's connection. Each is posted with
        // the price in B and the days in DaysB, and they are committed together at the end.
        db::Transaction work(dm->dm2().connection());
        for (const Row &r : std::as_const(rows)) {
            table.append();
            table.fieldByName(QStringLiteral("B")).setValue(r.price);
            table.fieldByName(QStringLiteral("DaysB")).setValue(r.days);
            table.post();
        }
        work.commit();
    } catch (...) {
        // The error text is read before the cancel, so it reports the original failure. A row left
        // half-filled is cancelled so the table is not left in edit mode.
        const QString why = ui::currentExceptionText();
        if (table.isEditing())
            table.cancel();
        return why;
    }
    return {};
}

// Builds the parameters list on TbSrvParam at first call. Its editor requires a number and a kind,
// and its check step copies the kind's name into Name, so the Name column shows the kind rather
// than typed text.
ListForm *SrvParamList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_param) {
        ds::DataSet *set = DM4()->TbSrvParam;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Список параметрів розділу"),
                                      {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                                       {QStringLiteral("Name"), QStringLiteral("Найменування"), 380}},
                                      QStringLiteral("Ви впевнені, що бажаєте видалити параметр - "));
        l.chooseHint = kCatalogChooseHint;
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нового параметру для разділу"),
                                          QStringLiteral("Зміна параметру для разділу"));
        e.boxes.append({QStringLiteral("Number"), QStringLiteral("Номер"), {}, false});
        const QString message = QStringLiteral("Перед збереженням необхідно заповнити поля \"Номер\" та \"Вид параметру\" !");
        e.required = {{QStringLiteral("Number"), message}, {QStringLiteral("ID_TypeParameter"), message}};
        // Always returns an empty text; its only work is the name copy.
        e.check = [set](const ds::DataSet &) {
            copyKindName(set, QStringLiteral("Name"));
            return QString();
        };
        // The editor descriptor is captured by value, so every editor the list makes is built from
        // the same boxes and rules.
        l.createEditor = [e, set](QWidget *p) -> EditorForm * {
            auto *editor = new CatalogEditor(e, p);
            addKindChooser(editor, set);
            // Codes 0 to 5 name the table field the parameter fills: category, parameter 1,
            // parameter 2 from and to, and the values for A and B.
            editor->addRadioGroup(QStringLiteral("ID_TypeValue"), QStringLiteral("Поле у таблиці"),
                                  {{QStringLiteral("категорія"), 0},
                                   {QStringLiteral("параметр 1"), 1},
                                   {QStringLiteral("параметр 2 (от)"), 2},
                                   {QStringLiteral("параметр 2 (до)"), 3},
                                   {QStringLiteral("параметр для вартості А"), 4},
                                   {QStringLiteral("параметр для вартості В"), 5}},
                                  2);
            editor->setFirstFocus(editor->box(QStringLiteral("Number")));
            editor->setObjectName(QStringLiteral("TNewSrvParam"));
            editor->setMinimumWidth(480);
            return editor;
        };
        g_param = new ListForm(l, parent);
        g_param->setObjectName(QStringLiteral("TListSrvParam"));
        g_param->resize(520, 400);
    }
    return g_param;
}

// Categories on TbSrvCat require a number and a name. The name is typed in a memo, and
// AttachNoteMemo also shows Name of the current row with the list.
ListForm *SrvCatList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_cat) {
        ds::DataSet *set = DM4()->TbSrvCat;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Список категорій розділу"),
                                      {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                                       {QStringLiteral("Name"), QStringLiteral("Найменування"), 380}},
                                      QStringLiteral("Ви впевнені, що бажаєте видалити розділ - "));
        l.chooseHint = kCatalogChooseHint;
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нової категорїї для разділу"),
                                          QStringLiteral("Зміна категорїї для разділу"));
        e.boxes.append({QStringLiteral("Number"), QStringLiteral("Номер"), {}, false});
        const QString message = QStringLiteral("Перед збереженням необхідно запонити поля \"Номер\" та \"Найменування\" !");
        e.required = {{QStringLiteral("Number"), message}, {QStringLiteral("Name"), message}};
        l.createEditor = [e](QWidget *p) -> EditorForm * {
            auto *editor = new CatalogEditor(e, p);
            editor->addMemo(QStringLiteral("Name"), QStringLiteral("Вид параметру"), 90);
            editor->setFirstFocus(editor->box(QStringLiteral("Number")));
            editor->setObjectName(QStringLiteral("TNewSrvCat"));
            editor->setMinimumWidth(460);
            return editor;
        };
        g_cat = new ListForm(l, parent);
        g_cat->setObjectName(QStringLiteral("TListSrvCat"));
        AttachNoteMemo(g_cat, set, QStringLiteral("Name"));
        g_cat->resize(520, 420);
    }
    return g_cat;
}

// Notes on TbSrvNote tie a kind of parameter to a comparison of values with a coefficient or
// formula; at check time the kind's name is copied into NameParameter. The editor adds bound line
// edits below the memo, then two radio groups: which values the note applies to (A and B, A only,
// B only) and which comparison is made.
ListForm *SrvNoteList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_note) {
        ds::DataSet *set = DM4()->TbSrvNote;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Список приміток розділу"),
                                      {{QStringLiteral("Number"), QStringLiteral("Номер"), 50},
                                       {QStringLiteral("NameParameter"), QStringLiteral("Параметр"), 200},
                                       {QStringLiteral("ValueFrom"), QStringLiteral("Значення (від)"), 90},
                                       {QStringLiteral("ValueTo"), QStringLiteral("Значення (до)"), 90},
                                       {QStringLiteral("Kof"), QStringLiteral("Коефіцієнт"), 80},
                                       {QStringLiteral("Formula"), QStringLiteral("Формула"), 140}},
                                      QStringLiteral("Ви впевнені, що бажаєте видалити примітку - "));
        l.chooseHint = kCatalogChooseHint;
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нового параметру для розділу"),
                                          QStringLiteral("Зміна параметру для розділу"));
        e.boxes.append({QStringLiteral("Number"), QStringLiteral("Номер"), {}, false});
        const QString message = QStringLiteral("Перед збереженням необхідно заповнити \"Номер\" та \"Вид параметру\" !");
        e.required = {{QStringLiteral("Number"), message}, {QStringLiteral("ID_TypeParameter"), message}};
        e.check = [set](const ds::DataSet &) {
            copyKindName(set, QStringLiteral("NameParameter"));
            return QString();
        };
        l.createEditor = [e, set](QWidget *p) -> EditorForm * {
            auto *editor = new CatalogEditor(e, p);
            addKindChooser(editor, set);
            editor->addMemo(QStringLiteral("Name"), QStringLiteral("Коментарі"), 70);
            QFormLayout *form = editor->findChild<QFormLayout *>();
            // Makes a line edit bound to the field through the editor's binders and appends it
            // with its label to the form. Both widgets are returned so the comparison handler can
            // rename the label and hide the row.
            const auto lineBox = [&](const QString &field, const QString &label) {
                auto *edit = new QLineEdit(editor);
                edit->setObjectName(field);
                editor->binders()->lineEdit(edit, *set, field);
                auto *caption = new QLabel(label, editor);
                caption->setObjectName(QStringLiteral("lb") + field);
                form->addRow(caption, edit);
                return std::pair{caption, edit};
            };
            lineBox(QStringLiteral("Formula"), QStringLiteral("Формула"));
            lineBox(QStringLiteral("Kof"), QStringLiteral("Коефіцієнт"));
            // ValueFrom starts with the label for equality; relabel changes it to match the
            // comparison.
            auto from = lineBox(QStringLiteral("ValueFrom"), QStringLiteral("Значення (дорівнює)"));
            auto to = lineBox(QStringLiteral("ValueTo"), QStringLiteral("Значення (до)"));
            lineBox(QStringLiteral("Default"), QStringLiteral("По умолчанию"));
            lineBox(QStringLiteral("ID_CategoryFrom"), QStringLiteral("Категорія (від)"));
            lineBox(QStringLiteral("ID_CategoryTo"), QStringLiteral("Категорія (до)"));
            editor->addRadioGroup(QStringLiteral("ID_TypeCalc"), QString(),
                                  {{QStringLiteral("показник А та В"), 0}, {QStringLiteral("показник А"), 1},
                                   {QStringLiteral("показник В"), 2}},
                                  3);
            editor->addRadioGroup(QStringLiteral("ID_TypeValue"), QString(),
                                  {{QStringLiteral("дорівнює (=)"), 0},
                                   {QStringLiteral("не дорівнює (<>)"), 1},
                                   {QStringLiteral("більше (>)"), 2},
                                   {QStringLiteral("меньше (<)"), 3},
                                   {QStringLiteral("від - до (>= та <)"), 4},
                                   {QStringLiteral("від - до (>= та <=)"), 5},
                                   {QStringLiteral("від - до (> та <=)"), 6},
                                   {QStringLiteral("від - до (> та <)"), 7}},
                                  2);
            // The labels follow the comparison; the upper bound only for the ranges.
            const auto relabel = [editor, from, to, set] {
                // The code comes from the stored row, and any checked button overrides it, so a
                // choice not yet posted counts. Codes 0 to 3 are single comparisons: the first box
                // takes that comparison's label, and the upper bound is hidden. Codes above 3 are
                // ranges: the first box reads as the lower bound, and ValueTo is shown. Example:
                // code 2 gives "Значення (більше)" with ValueTo hidden; code 5 shows both boxes.
                int code = set->isActive() ? set->fieldByName(QStringLiteral("ID_TypeValue")).asInteger() : 0;
                for (int c = 0; c < 8; ++c)
                    if (QRadioButton *b = editor->radio(QStringLiteral("ID_TypeValue"), c); b && b->isChecked())
                        code = c;
                static const char *const names[] = {"Значення (дорівнює)", "Значення (не дорівнює)", "Значення (більше)",
                                                    "Значення (меньше)"};
                from.first->setText(code <= 3 ? QString::fromUtf8(names[code < 0 ? 0 : code]) : QStringLiteral("Значення (від)"));
                to.first->setVisible(code > 3);
                to.second->setVisible(code > 3);
            };
            // Rerun on every toggle and on each state change of the data set, so moving to another
            // row or starting a new one resets the labels.
            for (int c = 0; c < 8; ++c)
                QObject::connect(editor->radio(QStringLiteral("ID_TypeValue"), c), &QRadioButton::toggled, editor, relabel);
            QObject::connect(set, &ds::DataSet::stateChanged, editor, relabel);
            editor->setFirstFocus(editor->box(QStringLiteral("Number")));
            editor->setObjectName(QStringLiteral("TNewSrvNote"));
            editor->setMinimumWidth(520);
            return editor;
        };
        g_note = new ListForm(l, parent);
        g_note->setObjectName(QStringLiteral("TListSrvNote"));
        AttachNoteMemo(g_note, set, QStringLiteral("Name"));
        g_note->resize(720, 460);
    }
    return g_note;
}

// The price table uses TListSrvTable, with every column marked editable in the grid, so rows are
// changed in the cells or by paste.
ListForm *SrvTableList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_table) {
        ds::DataSet *set = DM4()->TbSrvTable;
        const auto editable = [](const QString &field, const QString &title, int width) {
            ds::GridColumn c(field, title, width);
            c.editable = true;
            return c;
        };
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Таблиця значень розділу"),
                                      {editable(QStringLiteral("Number"), QStringLiteral("Номер"), 50),
                                       editable(QStringLiteral("ID_Category"), QStringLiteral("Категорія"), 70),
                                       editable(QStringLiteral("Parameter2"), QStringLiteral("Параметр 1"), 80),
                                       editable(QStringLiteral("Parameter3"), QStringLiteral("Параметр (від)"), 90),
                                       editable(QStringLiteral("Parameter4"), QStringLiteral("Параметр (до)"), 90),
                                       editable(QStringLiteral("A"), QStringLiteral("A"), 80),
                                       editable(QStringLiteral("DaysA"), QStringLiteral("Чол./діб"), 70),
                                       editable(QStringLiteral("B"), QStringLiteral("B"), 80),
                                       editable(QStringLiteral("DaysB"), QStringLiteral("Чол./діб"), 70)},
                                      QStringLiteral("Вы уверены, что хотите удалить запись - "),
                                      QStringLiteral("Number"));
        l.showRule = ListShowRule::ClearsAnswerOnly;
        g_table = new TListSrvTable(l, parent);
        g_table->setObjectName(QStringLiteral("TListSrvTable"));
        g_table->resize(760, 420);
    }
    return g_table;
}

// The kinds of parameter live in DM2's TbTypeParameter, the same set the kind drop-downs of the
// parameter and note editors read. Choosing a kind here moves the current row that the kind button
// then copies from. Only Name is required, and the format comes from the kKinds radio group.
ListForm *TypeParameterList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_types) {
        ds::DataSet *set = DM2()->TbTypeParameter;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Види параметрів"),
                                      {{QStringLiteral("ID_TypeParameter"), QStringLiteral("Код"), 60},
                                       {QStringLiteral("Name"), QStringLiteral("Найменування"), 380}},
                                      QStringLiteral("Ви впевнені, що бажаєте видалити вид параметру - "));
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нового параметру"),
                                          QStringLiteral("Зміна нового параметру"), false);
        // Replaces the default boxes: the code box first, then the name.
        e.boxes = {{QStringLiteral("ID_TypeParameter"), QStringLiteral("Код запису"), {}, true},
                   {QStringLiteral("Name"), QStringLiteral("Найменування"), {}, false}};
        e.required = {{QStringLiteral("Name"), QStringLiteral("Перед збереженням необхідно заповнити поле \"Найменування\" !")}};
        l.createEditor = [e](QWidget *p) -> EditorForm * {
            auto *editor = new CatalogEditor(e, p);
            editor->addRadioGroup(QStringLiteral("ID_TypeValue"), QStringLiteral("Формат параметру"), kKinds, 4);
            editor->setFirstFocus(editor->box(QStringLiteral("Name")));
            editor->setObjectName(QStringLiteral("TNewTypeParameter"));
            editor->setMinimumWidth(560);
            return editor;
        };
        g_types = new TListTypeParameter(l, parent);
        g_types->setObjectName(QStringLiteral("TListTypeParameter"));
        g_types->resize(520, 460);
    }
    return g_types;
}

// Deleting the null data of an unbuilt list does nothing, so lists never built are skipped. Each
// pointer is cleared so the next getter call builds the list afresh. The remembered owner is kept.
void DestroySrvDetailLists()
{
    for (QPointer<ListForm> *p : {&g_param, &g_cat, &g_note, &g_table, &g_types}) {
        delete p->data();
        *p = nullptr;
    }
}
