#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace report {

class DesignerDocument;

// The object inspector: every property the file format holds for what is selected (the objects,
// else the band, else the page), one row each, edited in place. Choices come as lists (alignment,
// band and bar-code types, data sets, yes/no); a value the format refuses is not taken: the user is
// told why and the row shows the property's value again.
class DesignerInspector : public QWidget {
    Q_OBJECT
public:
    explicit DesignerInspector(DesignerDocument *document, QWidget *parent = nullptr);

    // The row of a property (its attribute name in the file, "text" for the content); -1 if none.
    int row(const QString &property) const;
    QString value(const QString &property) const;
    // Sets a property as typing it in its row does; false when it was refused.
    bool setValue(const QString &property, const QString &value);
    // The choices offered for a property (empty: typed freely).
    QStringList choices(const QString &property) const;
    QTableWidget *table() const { return m_table; }

    static QString caption(const QString &property);

private:
    void refresh();
    void itemChanged(QTableWidgetItem *item);
    void choosePicture(int row);

    DesignerDocument *m_document;
    QLabel *m_title = nullptr;
    QTableWidget *m_table = nullptr;
    bool m_filling = false;
    bool m_refused = false;
};

}  // namespace report
