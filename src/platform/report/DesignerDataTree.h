#pragma once

#include <QTreeWidget>

namespace report {

// The data sets the program publishes to reports, under their report names, with their fields.
// A field dragged onto a band becomes a text object with the field's expression; a double-click
// hands the expression on (the designer puts it into the selected text object).
class DesignerDataTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DesignerDataTree(QWidget *parent = nullptr);

    // Reads the registry again (data sets come and go with the windows that own them).
    void reload();
    // "[fbPayment."Summ"]" for a field item; empty for a data set.
    static QString expression(const QTreeWidgetItem *item);
    QTreeWidgetItem *fieldItem(const QString &dataSet, const QString &field) const;

Q_SIGNALS:
    void fieldActivated(const QString &expression);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

}  // namespace report
