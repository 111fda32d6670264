/*
 * Shows the report template's variables in a two-column table (name, expression) and writes edits
 * back to the document. Each edit in the table rebuilds the whole list from the rows and hands it
 * to the document's setVariables. When setVariables throws ReportError, the message is shown as a
 * warning and the table is refilled from the document, so the refused edit disappears. The
 * document's changed signal also refills the table, and m_filling stops those refills from being
 * read back as user edits.
 */
#include "DesignerVariables.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "report/DesignerDocument.h"
#include "report/ReportError.h"
#include "ui/MessageBoxes.h"

namespace report {

DesignerVariables::DesignerVariables(DesignerDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("designerVariables"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("variablesTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Змінна"), QStringLiteral("Вираз")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Додати"), this);
    add->setObjectName(QStringLiteral("addVariable"));
    auto *remove = new QPushButton(QStringLiteral("Видалити"), this);
    remove->setObjectName(QStringLiteral("removeVariable"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &DesignerVariables::addVariable);
    connect(remove, &QPushButton::clicked, this, [this] { removeVariable(m_table->currentRow()); });
    // setItem during refresh fires itemChanged once per cell; without the m_filling check each
    // refill would call apply, which refills again.
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            apply();
    });
    connect(document, &DesignerDocument::changed, this, &DesignerVariables::refresh);
    refresh();
}

void DesignerVariables::refresh()
{
    m_filling = true;
    // The table is rebuilt row by row from the document's list, so row i always mirrors
    // variables[i].
    const QList<ReportVariable> &variables = m_document->reportTemplate().variables;
    m_table->setRowCount(int(variables.size()));
    for (int i = 0; i < variables.size(); ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(variables[i].name));
        m_table->setItem(i, 1, new QTableWidgetItem(variables[i].expression));
    }
    m_filling = false;
}

void DesignerVariables::apply()
{
    QList<ReportVariable> variables;
    for (int i = 0; i < m_table->rowCount(); ++i) {
        const QTableWidgetItem *name = m_table->item(i, 0);
        const QTableWidgetItem *expression = m_table->item(i, 1);
        // A row with a missing cell still counts, with an empty text in that column; the document
        // decides whether to accept it.
        variables.append({name ? name->text() : QString(), expression ? expression->text() : QString()});
    }
    try {
        m_document->setVariables(variables);
    } catch (const ReportError &e) {
        ui::messageBox(e.message(), ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Дизайнер звітів"), this);
    }
    // After a refusal this puts back the values the document still holds, replacing what the user
    // typed.
    refresh();
}

void DesignerVariables::addVariable()
{
    QList<ReportVariable> variables = m_document->reportTemplate().variables;
    QString name;
    // Tries names from the count plus one upward: with three variables it tries Variable4, then
    // Variable5, and so on. Clearing the name on a case-insensitive clash keeps the loop going
    // until a free name is found.
    for (int n = int(variables.size()) + 1; name.isEmpty(); ++n) {
        name = QStringLiteral("Variable%1").arg(n);
        for (const ReportVariable &v : variables)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                name.clear();
    }
    variables.append({name, QStringLiteral("''")});
    // Unlike apply, this does not catch ReportError, so a refusal goes to the caller.
    m_document->setVariables(variables);
    // Selects the last row, which is where the appended variable appears once the table shows the
    // new list.
    m_table->setCurrentCell(m_table->rowCount() - 1, 0);
}

void DesignerVariables::removeVariable(int row)
{
    QList<ReportVariable> variables = m_document->reportTemplate().variables;
    // An out-of-range row does nothing, including the -1 that currentRow gives when nothing is
    // selected.
    if (row < 0 || row >= variables.size())
        return;
    variables.removeAt(row);
    m_document->setVariables(variables);
}

}  // namespace report
