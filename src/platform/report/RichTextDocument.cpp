/*
 * Lays out report rich text with Qt's document while keeping it to its own content: setReportHtml
 * counts table nesting before handing the HTML to setHtml, and loadResource answers every resource
 * request, passing only "data:" URLs to Qt's own loader.
 */
#include "RichTextDocument.h"

#include <QImage>
#include <QUrl>

namespace report {

RichTextDocument::RichTextDocument(QObject *parent) : QTextDocument(parent) {}

int RichTextDocument::tableDepth(const QString &html)
{
    int depth = 0;
    int deepest = 0;
    const qsizetype n = html.size();
    // Scans every '<'; a tag counts only when "table" follows it or its "/", so
    // "<table><table></table><table>" goes 1, 2, 1, 2 and returns 2.
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0 && i < n; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        const bool closing = i + 1 < n && html.at(i + 1) == QLatin1Char('/');
        const qsizetype name = i + (closing ? 2 : 1);
        if (html.mid(name, 5).compare(QLatin1String("table"), Qt::CaseInsensitive) != 0)
            continue;
        // "<table>", "<table border=1>", not "<tablex>"
        if (name + 5 < n && (html.at(name + 5).isLetterOrNumber() || html.at(name + 5) == QLatin1Char('-')))
            continue;
        // A stray closing tag never drives the depth below zero.
        if (closing)
            depth = std::max(0, depth - 1);
        else
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

bool RichTextDocument::setReportHtml(const QString &html)
{
    if (tableDepth(html) > kMaxTableDepth) {
        clear();
        return false;
    }
    setHtml(html);
    return true;
}

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QTextDocument::loadResource(type, name);
    if (type == ImageResource) {
        // An empty answer would make Qt's image handler load a plain path itself: answer with
        // a blank dot instead.
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    // Style sheets and any other non-image resource get an empty text.
    return QString();
}

}  // namespace report
