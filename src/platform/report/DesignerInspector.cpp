/*
 * Shows the designer's selection (several objects, one object, a band, or the page) as a
 * two-column property table. refresh rebuilds every row from DesignerDocument::selectionAttributes
 * on each changed or selectionChanged signal. For text, barcode and rich-text objects it adds a
 * content row in front. Edits pass through InspectorDelegate, which picks a combo box, a
 * multi-line editor or a line edit, and then reach itemChanged. itemChanged sends the value to the
 * document and shows any ReportError in a message box. The following refresh then shows either the
 * accepted value or the old one. m_filling mutes itemChanged while rows are being filled, and
 * m_refused carries a refusal back to setValue.
 */
#include "DesignerInspector.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataset/DataSetRegistry.h"
#include "report/Barcode.h"
#include "report/DesignerDocument.h"
#include "report/ReportError.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace report {

namespace {

// The pseudo-property of the content row. It is not an attribute, so itemChanged sends it to
// setObjectText instead of setSelectionAttribute.
const QString kContent = QStringLiteral("text");
// Set on every value cell to hold the attribute name. row(), the delegate and itemChanged find the
// property by this role, never by the translated caption.
constexpr int kPropertyRole = Qt::UserRole + 1;

// Values of these properties are trimmed and have their decimal comma turned into a point before
// they reach the document.
bool isNumeric(const QString &property)
{
    static const QStringList numbers = {QStringLiteral("left"),        QStringLiteral("top"),
                                        QStringLiteral("width"),       QStringLiteral("height"),
                                        QStringLiteral("font-size"),   QStringLiteral("line-width"),
                                        QStringLiteral("margin-left"), QStringLiteral("margin-top"),
                                        QStringLiteral("margin-right"), QStringLiteral("margin-bottom")};
    return numbers.contains(property);
}

// Which choices may be typed over: a list of suggestions rather than the only values.
bool isOpenChoice(const QString &property)
{
    // Every other property that has choices gets a combo box that cannot be typed into.
    static const QStringList open = {QStringLiteral("dataset"), QStringLiteral("font-family"), QStringLiteral("frame"),
                                     QStringLiteral("color"),   QStringLiteral("fill"),        QStringLiteral("group"),
                                     QStringLiteral("font-style"), QStringLiteral("data-band"), QStringLiteral("child")};
    return open.contains(property);
}

// Edits a row in place: a list for choices, several lines for the content, a line otherwise.
class InspectorDelegate : public QStyledItemDelegate {
public:
    // The inspector becomes the delegate's parent and so owns it. The delegate asks the inspector
    // for each property's choices.
    explicit InspectorDelegate(DesignerInspector *inspector) : QStyledItemDelegate(inspector), m_inspector(inspector) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString property = index.data(kPropertyRole).toString();
        if (property == kContent) {
            auto *edit = new QPlainTextEdit(parent);
            // Tab moves to the next cell instead of inserting a tab into the text.
            edit->setTabChangesFocus(true);
            return edit;
        }
        // An empty list means a free value, which gets the default line editor.
        const QStringList choices = m_inspector->choices(property);
        if (!choices.isEmpty()) {
            auto *box = new QComboBox(parent);
            box->setEditable(isOpenChoice(property));
            box->addItems(choices);
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString value = index.data(Qt::EditRole).toString();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(editor))
            edit->setPlainText(value);
        else if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Exact text match. If a closed list does not hold the value, the combo keeps its
            // first item current.
            const int i = box->findText(value);
            if (i >= 0)
                box->setCurrentIndex(i);
            else if (box->isEditable())
                box->setEditText(value);
        } else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, edit->toPlainText());
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QRect r = option.rect;
        if (qobject_cast<QPlainTextEdit *>(editor))
            r.setHeight(std::max(r.height(), 6 * option.fontMetrics.height()));
        editor->setGeometry(r);
        Q_UNUSED(index);
    }

private:
    DesignerInspector *m_inspector;
};

}  // namespace

QString DesignerInspector::caption(const QString &property)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("text"), QStringLiteral("Текст")},
        {QStringLiteral("name"), QStringLiteral("Ім'я")},
        {QStringLiteral("left"), QStringLiteral("Ліворуч, мм")},
        {QStringLiteral("top"), QStringLiteral("Зверху, мм")},
        {QStringLiteral("width"), QStringLiteral("Ширина, мм")},
        {QStringLiteral("height"), QStringLiteral("Висота, мм")},
        {QStringLiteral("font-family"), QStringLiteral("Шрифт")},
        {QStringLiteral("font-size"), QStringLiteral("Розмір шрифту, пт")},
        {QStringLiteral("font-style"), QStringLiteral("Накреслення")},
        {QStringLiteral("align"), QStringLiteral("Вирівнювання")},
        {QStringLiteral("valign"), QStringLiteral("Вирівнювання по вертикалі")},
        {QStringLiteral("frame"), QStringLiteral("Рамка")},
        {QStringLiteral("line-width"), QStringLiteral("Товщина лінії, пт")},
        {QStringLiteral("color"), QStringLiteral("Колір")},
        {QStringLiteral("fill"), QStringLiteral("Заливка")},
        {QStringLiteral("format"), QStringLiteral("Формат відображення")},
        {QStringLiteral("word-wrap"), QStringLiteral("Перенесення слів")},
        {QStringLiteral("stretch"), QStringLiteral("Розтягування")},
        {QStringLiteral("on-before-print"), QStringLiteral("Перед друком (функція)")},
        {QStringLiteral("type"), QStringLiteral("Тип")},
        {QStringLiteral("show-text"), QStringLiteral("Показувати текст")},
        {QStringLiteral("file"), QStringLiteral("Файл зображення")},
        {QStringLiteral("scale"), QStringLiteral("Масштаб")},
        {QStringLiteral("dataset"), QStringLiteral("Набір даних")},
        {QStringLiteral("rows"), QStringLiteral("Записи")},
        {QStringLiteral("condition"), QStringLiteral("Умова групи")},
        {QStringLiteral("group"), QStringLiteral("Група")},
        {QStringLiteral("data-band"), QStringLiteral("Смуга даних")},
        {QStringLiteral("child"), QStringLiteral("Дочірня смуга")},
        {QStringLiteral("keep-together"), QStringLiteral("Не розривати")},
        {QStringLiteral("reprint-on-new-page"), QStringLiteral("Повторювати на новій сторінці")},
        {QStringLiteral("visible"), QStringLiteral("Видима")},
        {QStringLiteral("paper"), QStringLiteral("Папір")},
        {QStringLiteral("orientation"), QStringLiteral("Орієнтація")},
        {QStringLiteral("margin-left"), QStringLiteral("Поле ліворуч, мм")},
        {QStringLiteral("margin-top"), QStringLiteral("Поле зверху, мм")},
        {QStringLiteral("margin-right"), QStringLiteral("Поле праворуч, мм")},
        {QStringLiteral("margin-bottom"), QStringLiteral("Поле знизу, мм")},
    };
    // Properties without a caption are shown under their attribute name.
    return captions.value(property, property);
}

DesignerInspector::DesignerInspector(DesignerDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("designerInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("inspectorTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Властивість"), QStringLiteral("Значення")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start an edit straight away.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_table->setItemDelegateForColumn(1, new InspectorDelegate(this));
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::itemChanged, this, &DesignerInspector::itemChanged);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        Q_UNUSED(column);
        // The file cell is not editable, so a double-click on it opens the picture dialog instead
        // of an editor.
        if (m_table->item(row, 1) && m_table->item(row, 1)->data(kPropertyRole).toString() == QLatin1String("file"))
            choosePicture(row);
    });
    connect(document, &DesignerDocument::changed, this, &DesignerInspector::refresh);
    connect(document, &DesignerDocument::selectionChanged, this, &DesignerInspector::refresh);
    refresh();
}

void DesignerInspector::refresh()
{
    // Filling the rows must not read as user edits. itemChanged returns early until this is reset
    // at the end.
    m_filling = true;
    const QList<ObjectRef> &objects = m_document->selectedObjects();
    // Kept as a copy because the content row may be prepended to it.
    ElementAttributes attributes = m_document->selectionAttributes();
    bool hasContent = false;
    if (objects.size() > 1) {
        m_title->setText(QStringLiteral("Вибрано об'єктів: %1").arg(objects.size()));
    } else if (objects.size() == 1) {
        const ReportObject &o = m_document->object(objects.first());
        static const char *kinds[] = {"Текст", "Зображення", "Лінія", "Прямокутник", "Штрих-код", "Форматований текст"};
        // The array is indexed by int(o.type), so its six entries must stay in the order of
        // ObjectType's values.
        m_title->setText(QStringLiteral("%1: %2").arg(QString::fromUtf8(kinds[int(o.type)]), o.name));
        // Only these kinds have a text to edit. Lines, rectangles and pictures get no content row.
        hasContent = o.type == ObjectType::Text || o.type == ObjectType::Barcode || o.type == ObjectType::RichText;
    } else if (m_document->selectedBand() >= 0) {
        m_title->setText(QStringLiteral("Смуга: %1").arg(m_document->band(m_document->selectedBand()).name));
    } else {
        m_title->setText(QStringLiteral("Сторінка: %1").arg(m_document->page().name));
    }
    if (hasContent)
        attributes.prepend({kContent, m_document->selectionContent()});
    m_table->setRowCount(int(attributes.size()));
    for (int i = 0; i < attributes.size(); ++i) {
        const auto &[name, value] = attributes[i];
        auto *label = new QTableWidgetItem(caption(name));
        label->setFlags(Qt::ItemIsEnabled);
        // The tooltip gives the attribute name as written in the file format.
        label->setToolTip(name);
        m_table->setItem(i, 0, label);
        auto *item = new QTableWidgetItem(value);
        item->setData(kPropertyRole, name);
        item->setToolTip(value);
        // The band's kind is fixed once it is made (a new kind is a new band).
        const bool fixed = (name == QLatin1String("type") && objects.isEmpty()) || name == QLatin1String("file");
        item->setFlags(fixed ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        m_table->setItem(i, 1, item);
    }
    m_table->resizeColumnToContents(0);
    m_filling = false;
}

int DesignerInspector::row(const QString &property) const
{
    // Linear search by property role. It returns -1 when the current selection has no such
    // property.
    for (int i = 0; i < m_table->rowCount(); ++i)
        if (m_table->item(i, 1)->data(kPropertyRole).toString() == property)
            return i;
    return -1;
}

QString DesignerInspector::value(const QString &property) const
{
    const int r = row(property);
    return r < 0 ? QString() : m_table->item(r, 1)->text();
}

bool DesignerInspector::setValue(const QString &property, const QString &value)
{
    const int r = row(property);
    if (r < 0)
        return false;
    // Reset before the edit; itemChanged sets it when the document refuses the value.
    m_refused = false;
    // setText emits itemChanged at once, so the document has taken or refused the value before
    // this returns. The return is false both for an unknown property and for a refusal.
    m_table->item(r, 1)->setText(value);   // goes through itemChanged as typing does
    return !m_refused;
}

QStringList DesignerInspector::choices(const QString &property) const
{
    static const QStringList yesNo = {QStringLiteral("true"), QStringLiteral("false")};
    if (property == QLatin1String("align"))
        return {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")};
    if (property == QLatin1String("valign"))
        return {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};
    if (property == QLatin1String("orientation"))
        return {QStringLiteral("portrait"), QStringLiteral("landscape")};
    if (property == QLatin1String("rows"))
        return {QStringLiteral("all"), QStringLiteral("current")};
    if (property == QLatin1String("scale"))
        return {QStringLiteral("fit"), QStringLiteral("stretch")};
    if (property == QLatin1String("paper"))
        return {QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6"),
                QStringLiteral("Letter"), QStringLiteral("Legal")};
    if (property == QLatin1String("word-wrap") || property == QLatin1String("stretch") ||
        property == QLatin1String("visible") || property == QLatin1String("show-text") ||
        property == QLatin1String("keep-together") || property == QLatin1String("reprint-on-new-page"))
        return yesNo;
    // With objects selected, "type" is the barcode's symbology. A band's type never reaches here,
    // because its cell cannot be edited.
    if (property == QLatin1String("type") && !m_document->selectedObjects().isEmpty())
        return barcodeTypes();
    if (property == QLatin1String("dataset")) {
        // The data sets known to the registry, sorted without regard to case so the list reads
        // alphabetically.
        QStringList names = ds::DataSetRegistry::instance().reportNames();
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    if (property == QLatin1String("font-family"))
        return {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New"),
                QStringLiteral("Verdana"), QStringLiteral("Tahoma")};
    if (property == QLatin1String("font-style"))
        return {QString(), QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"),
                QStringLiteral("bold italic"), QStringLiteral("bold underline")};
    if (property == QLatin1String("frame"))
        return {QStringLiteral("none"), QStringLiteral("all"), QStringLiteral("left"), QStringLiteral("top"),
                QStringLiteral("right"), QStringLiteral("bottom"), QStringLiteral("top bottom"),
                QStringLiteral("left right")};
    if (property == QLatin1String("color") || property == QLatin1String("fill")) {
        QStringList colours = {QStringLiteral("#000000"), QStringLiteral("#ffffff"), QStringLiteral("#808080"),
                               QStringLiteral("#c0c0c0"), QStringLiteral("#ff0000"), QStringLiteral("#0000ff"),
                               QStringLiteral("#008000"), QStringLiteral("#ffff00")};
        if (property == QLatin1String("fill"))
            colours.prepend(QString());   // no fill
        return colours;
    }
    if (property == QLatin1String("group") || property == QLatin1String("data-band") || property == QLatin1String("child")) {
        // The empty first entry clears the link. After it come the names of the current page's
        // bands of the matching kind, in page order.
        QStringList names = {QString()};
        for (const Band &b : m_document->page().bands)
            if ((property == QLatin1String("group") && b.type == BandType::GroupHeader)
                || (property == QLatin1String("data-band") && isDataBand(b.type))
                || (property == QLatin1String("child") && b.type == BandType::Child))
                names << b.name;
        return names;
    }
    return {};
}

void DesignerInspector::itemChanged(QTableWidgetItem *item)
{
    // Column 0 holds only read-only captions.
    if (m_filling || item->column() != 1)
        return;
    const QString property = item->data(kPropertyRole).toString();
    QString value = item->text();
    if (isNumeric(property))
        value = value.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));   // the program's decimal comma
    try {
        if (property == kContent) {
            // Only the first selected object gets the text, and with nothing selected nothing
            // changes. refresh shows a content row only when exactly one object is selected.
            for (const ObjectRef &ref : m_document->selectedObjects().mid(0, 1))
                m_document->setObjectText(ref, value);
        } else {
            m_document->setSelectionAttribute(property, value);
        }
    } catch (const ReportError &e) {
        m_refused = true;
        // The message names the property by its caption and gives the reason from the ReportError.
        ui::messageBox(QStringLiteral("Значення властивості \"%1\" не прийнято: %2").arg(caption(property), e.message()),
                       ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Дизайнер звітів"), this);
    }
    // This also runs after a refusal, so the cell loses the rejected text.
    refresh();   // shows the value taken, or the old one again
}

void DesignerInspector::choosePicture(int row)
{
    const QString file = ui::getOpenFileName(this, QStringLiteral("Файл зображення"),
                                             QStringLiteral("Зображення (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif"),
                                             QString(), m_document->folder());
    if (file.isEmpty())
        return;
    // A picture in the template's folder is named relative to it, so the folder can move.
    const QString folder = m_document->folder();
    // With no template folder, the path is kept exactly as chosen.
    const QString relative = folder.isEmpty() ? file : QDir(folder).relativeFilePath(file);
    // A path leaving the folder starts with "..", so it is stored absolute. With folder /r, the
    // file /r/img/a.png is stored as img/a.png, while /p/a.png gives ../p/a.png and is stored as
    // /p/a.png. setText goes through itemChanged, which sets the "file" attribute.
    m_table->item(row, 1)->setText(relative.startsWith(QLatin1String("..")) ? QFileInfo(file).absoluteFilePath() : relative);
}

}  // namespace report
