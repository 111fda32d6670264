#pragma once

#include <QWidget>

class QTableWidget;

namespace report {

class DesignerDocument;

// The report's variables: a name and an expression each ("'01.01.2009'" is a text), edited in
// place; added and removed with the buttons. A name that is empty or used twice is refused.
class DesignerVariables : public QWidget {
    Q_OBJECT
public:
    explicit DesignerVariables(DesignerDocument *document, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    void addVariable();
    void removeVariable(int row);

private:
    void refresh();
    void apply();

    DesignerDocument *m_document;
    QTableWidget *m_table = nullptr;
    bool m_filling = false;
};

}  // namespace report
