#include "ReportExport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "report/PreparedReport.h"
#include "report/ReportError.h"
#include "report/ReportRender.h"

namespace report {

namespace {

constexpr double kColumnWidth = 2.0;   // mm per character
constexpr double kRowHeight = 5.0;     // mm per text row
constexpr double kSameRow = 2.0;       // lines closer than this share a row

QPageLayout layoutFor(const QSizeF &size)
{
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

struct Piece {
    double y;
    int column;
    QString text;
};

int columnOf(double mm)
{
    return int(std::lround(mm / kColumnWidth));
}

void addLines(std::vector<Piece> &pieces, const PreparedItem &it, double top, Qt::Alignment h)
{
    for (int i = 0; i < it.lines.size(); ++i) {
        const QString &line = it.lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const int length = int(line.size());
        int column;
        if (h & Qt::AlignRight)
            column = columnOf(it.rect.right() - kTextPaddingX) - length;
        else if (h & Qt::AlignHCenter)
            column = int(std::lround(it.rect.center().x() / kColumnWidth - length / 2.0));
        else
            column = columnOf(it.rect.left() + kTextPaddingX);
        pieces.push_back({top + i * it.lineHeight, std::max(0, column), line});
    }
}

QString pageText(const PreparedPage &page)
{
    std::vector<Piece> pieces;
    for (const PreparedItem &it : page.items) {
        switch (it.type) {
        case ItemType::Text: {
            const double textHeight = it.lines.size() * it.lineHeight;
            double top = it.rect.top() + kTextPaddingY;
            if (it.alignment & Qt::AlignVCenter)
                top = it.rect.top() + (it.rect.height() - textHeight) / 2;
            else if (it.alignment & Qt::AlignBottom)
                top = it.rect.bottom() - kTextPaddingY - textHeight;
            addLines(pieces, it, top, it.alignment & Qt::AlignHorizontal_Mask);
            break;
        }
        case ItemType::Barcode:
            // the human-readable text, centred in the symbol
            addLines(pieces, it, it.rect.center().y() - it.lineHeight / 2, Qt::AlignHCenter);
            break;
        case ItemType::RichText:
            addLines(pieces, it, it.rect.top(), Qt::AlignLeft);
            break;
        default:
            break;
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.y < b.y; });

    QStringList rows;
    std::size_t i = 0;
    double previousRow = 0;
    while (i < pieces.size()) {
        const double rowY = pieces[i].y;
        std::vector<Piece> row;
        while (i < pieces.size() && pieces[i].y - rowY < kSameRow)
            row.push_back(pieces[i++]);
        std::stable_sort(row.begin(), row.end(), [](const Piece &a, const Piece &b) { return a.column < b.column; });
        if (!rows.isEmpty()) {
            const long blanks = std::lround((rowY - previousRow) / kRowHeight) - 1;
            for (long b = 0; b < blanks; ++b)
                rows << QString();
        }
        previousRow = rowY;
        QString line;
        for (const Piece &p : row) {
            // Texts that would run into each other keep one blank between them.
            int start = p.column;
            if (!line.isEmpty() && start <= line.size())
                start = int(line.size()) + 1;
            line += QString(start - line.size(), QLatin1Char(' '));
            line += p.text;
        }
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        rows << line;
    }
    QString text;
    for (const QString &r : rows)
        text += r + QLatin1Char('\n');
    return text;
}

}  // namespace

void exportToPdf(const PreparedReport &report, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("tavo2"));
    writer.setPageLayout(layoutFor(report.isEmpty() ? QSizeF(210, 297) : report.pages.first().size));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileName));
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(report.pages[i].size));
            writer.newPage();
        }
        renderPage(report.pages[i], painter);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileName));
}

QString exportToText(const PreparedReport &report)
{
    QString text;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\f\n");
        text += pageText(report.pages[i]);
    }
    return text;
}

void exportToTextFile(const PreparedReport &report, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(exportToText(report).toUtf8()) < 0 || !file.commit())
        throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileName));
}

}  // namespace report
