#pragma once

#include <QTextDocument>

namespace report {

// The document a rich-text object is laid out and painted with. Template texts come from files
// anyone may hand over, so it loads nothing from outside: an <img> or a style sheet naming a
// file or a URL shows nothing (pictures embedded as "data:" URLs still show), and tables nested
// deeper than anyone writes are refused before Qt spends minutes laying them out.
class RichTextDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr int kMaxTableDepth = 32;

    explicit RichTextDocument(QObject *parent = nullptr);

    // How deep <table> elements nest in the HTML text.
    static int tableDepth(const QString &html);
    // Sets the HTML text; false (and the document left empty) when its tables nest deeper than
    // kMaxTableDepth.
    bool setReportHtml(const QString &html);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

}  // namespace report
