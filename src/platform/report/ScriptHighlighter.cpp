#include "ScriptHighlighter.h"

#include "report/ScriptFunctionLibrary.h"

namespace report {

ScriptHighlighter::ScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    QTextCharFormat keyword;
    keyword.setForeground(QColor(0x00, 0x00, 0x90));
    keyword.setFontWeight(QFont::Bold);
    // All key words become one alternation inside \b anchors, so "format" is not coloured for
    // "for" and "in" is not coloured inside "int".
    static const char *words[] = {"break", "case",   "catch", "const", "continue", "default", "delete",
                                  "do",    "else",   "false", "finally", "for",    "function", "if",
                                  "in",    "instanceof", "let", "new",  "null",    "return",  "switch",
                                  "this",  "throw",  "true",  "try",   "typeof",   "undefined", "var",
                                  "void",  "while"};
    QStringList alternatives;
    for (const char *w : words)
        alternatives << QString::fromLatin1(w);
    m_rules.append({QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(alternatives.join(QLatin1Char('|')))), keyword});

    QStringList functions = {QStringLiteral("FormatFloat"), QStringLiteral("FormatDateTime"), QStringLiteral("SUM"),
                             QStringLiteral("COUNT")};
    for (ScriptFunctionLibrary *library : scriptLibraries())
        for (const ScriptFunctionInfo &f : library->functions())
            functions << QRegularExpression::escape(f.name);
    QTextCharFormat function;
    function.setForeground(QColor(0x80, 0x00, 0x80));
    m_rules.append({QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(functions.join(QLatin1Char('|')))), function});

    QTextCharFormat number;
    number.setForeground(QColor(0x00, 0x80, 0x80));
    m_rules.append({QRegularExpression(QStringLiteral("\\b\\d+(\\.\\d+)?\\b")), number});

    QTextCharFormat string;
    string.setForeground(QColor(0xa0, 0x20, 0x20));
    // A backslash consumes the next character, so an escaped quote such as "a\"b" stays inside one
    // text.
    m_rules.append({QRegularExpression(QStringLiteral("\"(\\\\.|[^\"\\\\])*\"|'(\\\\.|[^'\\\\])*'")), string});

    m_comment.setForeground(QColor(0x20, 0x80, 0x20));
    m_comment.setFontItalic(true);
    // Added last so that its format wins over key words, numbers and texts that appear after //.
    m_rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), m_comment});
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    for (const Rule &rule : m_rules)
        for (auto it = rule.pattern.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), rule.format);
        }
    // Block comments may run over several lines: state 1 means "inside one".
    setCurrentBlockState(0);
    int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QLatin1String("/*")));
    while (start >= 0) {
        const int end = int(text.indexOf(QLatin1String("*/"), start + (previousBlockState() == 1 && start == 0 ? 0 : 2)));
        int length;
        if (end < 0) {
            setCurrentBlockState(1);
            // An unclosed comment colours the rest of the block, and state 1 carries it into the
            // next block.
            length = int(text.length()) - start;
        } else {
            length = end - start + 2;
        }
        setFormat(start, length, m_comment);
        start = end < 0 ? -1 : int(text.indexOf(QLatin1String("/*"), start + length));
    }
}

}  // namespace report
