#pragma once

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

// The functions of every registered script library, grouped by category ("ZOV функции"), with
// the declaration and help line of the chosen one shown below. A double-click asks for the call
// to be inserted at the script's cursor.
class DesignerFunctions : public QWidget {
    Q_OBJECT
public:
    explicit DesignerFunctions(QWidget *parent = nullptr);

    void reload();
    QTreeWidget *tree() const { return m_tree; }
    QString helpText() const;
    // Chooses the function by name (as a click does); false when there is none.
    bool selectFunction(const QString &name);

Q_SIGNALS:
    void insertRequested(const QString &call);

private:
    void showHelp(QTreeWidgetItem *item);

    QTreeWidget *m_tree = nullptr;
    QLabel *m_help = nullptr;
};

}  // namespace report
