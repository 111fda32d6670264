#pragma once

#include <QPlainTextEdit>

namespace report {

// The report script's editor: line numbers in a margin, syntax colours, and the line where
// preparing failed marked until the text is changed.
class ScriptEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptEditor(QWidget *parent = nullptr);

    // Marks the 1-based line, puts the cursor on it and shows it; 0 removes the mark.
    void setErrorLine(int line);
    int errorLine() const { return m_errorLine; }
    // Inserts at the cursor and leaves the cursor after `text`, or between its parentheses.
    void insertCall(const QString &text);

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMargins();
    void updateSelections();

    QWidget *m_lineNumbers = nullptr;
    int m_errorLine = 0;
};

}  // namespace report
