#pragma once

#include <QFlags>
#include <QHash>
#include <QPointer>
#include <QToolBar>

#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"

class QAction;

namespace ds {

// The record navigator: buttons that move and edit a data set, each enabled only where its
// action makes sense. A window may point it at another data set at any time (the grid entered
// last). Delete asks nothing: a window that wants a question asks before.
class DataSetNavigator : public QToolBar {
    Q_OBJECT
public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Append = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    static constexpr Buttons AllButtons = Buttons(0x3FF);
    static constexpr Buttons MoveButtons = Buttons(First | Prior | Next | Last);

    explicit DataSetNavigator(QWidget *parent = nullptr);
    explicit DataSetNavigator(DataSet *dataSet, QWidget *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_ds; }

    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    QAction *action(Button button) const { return m_actions.value(button); }
    // The buttons whose action is possible now.
    Buttons enabledButtons() const;

    // Runs a button's action as a click does.
    void click(Button button);

    // Errors of the data set; by default a critical message box.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

Q_SIGNALS:
    // After a button's action ran (also when the data set refused it).
    void clicked(ds::DataSetNavigator::Button button);

private:
    void addButton(Button button, const QString &glyph, const QString &hint);
    void updateButtons();

    QPointer<DataSet> m_ds;
    QList<QMetaObject::Connection> m_connections;
    QHash<int, QAction *> m_actions;
    Buttons m_visible = AllButtons;
    ErrorHandler m_errorHandler;
};

}  // namespace ds

Q_DECLARE_OPERATORS_FOR_FLAGS(ds::DataSetNavigator::Buttons)
