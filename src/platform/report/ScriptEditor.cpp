/*
 * A plain-text editor for the report script with a line-number strip, a syntax highlighter and a
 * marked error line. The strip is a child widget that asks the editor for its width and its
 * painting; the editor reserves a left viewport margin of that width, keeps the strip's geometry
 * in step on resize, and scrolls or repaints it on every update request. The error line lives in
 * m_errorLine, is drawn as a full-width background and a red number, and is cleared by any text
 * change.
 */
#include "ScriptEditor.h"

#include <QPainter>
#include <QTextBlock>

#include "report/ScriptHighlighter.h"

namespace report {

namespace {

// Has no logic of its own: its size and painting come from the editor, so both stay in one place.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(ScriptEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintLineNumbers(event); }

private:
    ScriptEditor *m_editor;
};

}  // namespace

ScriptEditor::ScriptEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("scriptEditor"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops fall every four space widths.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    new ScriptHighlighter(document());
    m_lineNumbers = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &ScriptEditor::updateMargins);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A scroll moves the painted numbers by dy pixels; otherwise only the requested strip is
        // repainted.
        if (dy)
            m_lineNumbers->scroll(0, dy);
        else
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_errorLine) {
            m_errorLine = 0;
            updateSelections();
        }
    });
    updateMargins();
}

int ScriptEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    // Counts the digits of the block count, at least three: 1234 blocks give four digit widths
    // plus 8 pixels of padding.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void ScriptEditor::updateMargins()
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void ScriptEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_lineNumbers->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void ScriptEditor::paintLineNumbers(QPaintEvent *event)
{
    QPainter p(m_lineNumbers);
    p.fillRect(event->rect(), QColor(0xee, 0xee, 0xee));
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    // Walks blocks from the first visible one, setting each block's top to the previous bottom,
    // until it passes the repaint area; hidden blocks still advance the number.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            p.setPen(number == m_errorLine ? QColor(Qt::red) : QColor(0x80, 0x80, 0x80));
            p.drawText(0, top, m_lineNumbers->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(number));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void ScriptEditor::setErrorLine(int line)
{
    m_errorLine = line > 0 && line <= blockCount() ? line : 0;
    if (m_errorLine) {
        QTextCursor cursor(document()->findBlockByNumber(m_errorLine - 1));
        setTextCursor(cursor);
        centerCursor();
    }
    updateSelections();
    m_lineNumbers->update();
}

void ScriptEditor::updateSelections()
{
    QList<QTextEdit::ExtraSelection> selections;
    // An empty list clears any previous error highlight.
    if (m_errorLine) {
        QTextEdit::ExtraSelection error;
        error.format.setBackground(QColor(0xff, 0xd0, 0xd0));
        error.format.setProperty(QTextFormat::FullWidthSelection, true);
        error.cursor = QTextCursor(document()->findBlockByNumber(m_errorLine - 1));
        selections << error;
    }
    setExtraSelections(selections);
}

void ScriptEditor::insertCall(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    // For "Foo()" the cursor steps back one character, landing between the parentheses.
    if (text.endsWith(QLatin1String("()")))
        cursor.movePosition(QTextCursor::Left);
    setTextCursor(cursor);
    setFocus();
}

}  // namespace report
