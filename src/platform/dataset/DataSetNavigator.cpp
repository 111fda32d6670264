/*
 * A toolbar of ten actions that drive a DataSet. Each action's trigger goes to click, which checks
 * the button against enabledButtons, calls the matching data set method, routes any exception to
 * the error handler or a message box, then refreshes the enabled states and emits clicked.
 * setDataSet drops the old set's connections and links the new set's state, row and destruction
 * signals to updateButtons. m_ds is a QPointer, so a destroyed set reads as none and every button
 * is disabled.
 */
#include "DataSetNavigator.h"

#include <QAction>

namespace ds {

DataSetNavigator::DataSetNavigator(QWidget *parent) : DataSetNavigator(nullptr, parent) {}

DataSetNavigator::DataSetNavigator(DataSet *dataSet, QWidget *parent) : QToolBar(parent)
{
    setFloatable(false);
    setMovable(false);
    addButton(First, QStringLiteral("|\u25C0"), QStringLiteral("Перший запис"));
    addButton(Prior, QStringLiteral("\u25C0"), QStringLiteral("Попередній запис"));
    addButton(Next, QStringLiteral("\u25B6"), QStringLiteral("Наступний запис"));
    addButton(Last, QStringLiteral("\u25B6|"), QStringLiteral("Остання запис"));
    addButton(Append, QStringLiteral("+"), QStringLiteral("Додати запис"));
    addButton(Delete, QStringLiteral("\u2212"), QStringLiteral("Видалити запис"));
    addButton(Edit, QStringLiteral("\u25B2"), QStringLiteral("Змінити запис"));
    addButton(Post, QStringLiteral("\u2714"), QStringLiteral("Зберегти зміни"));
    addButton(Cancel, QStringLiteral("\u2716"), QStringLiteral("Скасувати зміни"));
    addButton(Refresh, QStringLiteral("\u21BB"), QStringLiteral("Оновити дані"));
    // This comes after every action exists, so its updateButtons sets each action's enabled state.
    setDataSet(dataSet);
}

void DataSetNavigator::addButton(Button button, const QString &glyph, const QString &hint)
{
    QAction *a = addAction(glyph);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, button] { click(button); });
    m_actions.insert(button, a);
}

void DataSetNavigator::setDataSet(DataSet *dataSet)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_ds = dataSet;
    if (dataSet) {
        for (auto signal : {&DataSet::stateChanged, &DataSet::currentChanged, &DataSet::rowsReset})
            m_connections << connect(dataSet, signal, this, &DataSetNavigator::updateButtons);
        for (auto signal : {&DataSet::rowInserted, &DataSet::rowRemoved})
            m_connections << connect(dataSet, signal, this, &DataSetNavigator::updateButtons);
        m_connections << connect(dataSet, &QObject::destroyed, this, &DataSetNavigator::updateButtons);
    }
    updateButtons();
}

void DataSetNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    // Visibility is kept apart from enabling: a hidden button still follows updateButtons.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setVisible(buttons.testFlag(Button(it.key())));
}

DataSetNavigator::Buttons DataSetNavigator::enabledButtons() const
{
    Buttons on;
    const DataSet *d = m_ds;
    if (!d || !d->isActive())
        return on;
    const int rows = d->viewRowCount();
    const int current = d->currentViewRow();
    const bool editing = d->isEditing();
    // Append, Delete and Edit need a set that is not read-only and has a table or update table
    // name.
    const bool canModify = !d->isReadOnly() && (!d->tableName().isEmpty() || !d->updateTable().isEmpty());
    // With 5 rows at row 0, only Next and Last are on; at row 4, only First and Prior; with no
    // current row (-1), none of the four.
    if (rows > 0 && current > 0)
        on |= First | Prior;
    if (rows > 0 && current >= 0 && current < rows - 1)
        on |= Next | Last;
    if (canModify) {
        on |= Append;
        if (rows > 0)
            on |= Delete;
        // Edit asks recordCount, which runs ensureAllRows, while the moves use viewRowCount.
        if (!editing && d->recordCount() > 0)
            on |= Edit;
        if (editing)
            on |= Post | Cancel;
    }
    on |= Refresh;
    return on;
}

void DataSetNavigator::updateButtons()
{
    const Buttons on = enabledButtons();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(on.testFlag(Button(it.key())));
}

void DataSetNavigator::click(Button button)
{
    DataSet *d = m_ds;
    // A disabled or stale button does nothing and does not emit clicked.
    if (!d || !enabledButtons().testFlag(button))
        return;
    try {
        switch (button) {
        case First: d->first(); break;
        case Prior: d->prior(); break;
        case Next: d->next(); break;
        case Last: d->last(); break;
        case Append: d->append(); break;
        case Delete: d->remove(); break;
        case Edit: d->edit(); break;
        case Post: d->post(); break;
        case Cancel: d->cancel(); break;
        case Refresh: d->refresh(); break;
        }
    } catch (...) {
        // The error is reported, and the buttons are still refreshed and clicked emitted after a
        // refused action.
        const QString message = currentErrorMessage();
        if (m_errorHandler)
            m_errorHandler(message);
        else
            showErrorBox(this, message);
    }
    updateButtons();
    Q_EMIT clicked(button);
}

}  // namespace ds
