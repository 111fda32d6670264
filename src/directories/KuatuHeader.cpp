/*
 * Builds read-only text lines that show the name, and optionally the zero-padded code, of the
 * current row of each territorial level's data set in TDM2. The constructor makes one line edit
 * per Line, plus a button when a callback is given, and connects each level's data set signals to
 * refresh, so the texts follow cursor moves, reloads and edits. levelData maps a level to its data
 * set, levelCode formats that set's code field, and refresh rebuilds every text from the two.
 */
#include "directories/KuatuHeader.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "dataset/DataSet.h"

ds::DataSet *KuatuHeader::levelData(TDM2::KuatuList level)
{
    TDM2 *dm = DM2();
    switch (level) {
    case TDM2::KuatuList::Area: return dm->TbArea;
    case TDM2::KuatuList::Region: return dm->TbRegion;
    case TDM2::KuatuList::Advice: return dm->TbAdvice;
    case TDM2::KuatuList::Place: return dm->TbPlace;
    }
    return nullptr;
}

QString KuatuHeader::levelCode(TDM2::KuatuList level)
{
    // Both tables are indexed by the level's integer value, so their order must match
    // TDM2::KuatuList; a value of 7 at the second position (width 3) comes out as "007", and a
    // wider number is padded by nothing and not cut.
    static const char *const fields[] = {"ID_Area", "ID_Region", "ID_Advice", "ID_Place"};
    static const int widths[] = {2, 3, 5, 5};
    const ds::DataSet *set = levelData(level);
    // With no row to read, an empty string is returned instead of reading a field.
    if (!set || !set->isActive() || set->isEmpty())
        return {};
    const int i = int(level);
    return QStringLiteral("%1").arg(set->fieldByName(QLatin1String(fields[i])).asInteger(), widths[i], 10,
                                    QLatin1Char('0'));
}

KuatuHeader::KuatuHeader(const QList<Line> &lines, bool withCode, QWidget *parent)
    : QWidget(parent), m_lines(lines), m_withCode(withCode)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(6, 4, 6, 4);
    for (const Line &line : lines) {
        auto *row = new QHBoxLayout;
        auto *text = new QLineEdit(this);
        text->setReadOnly(true);
        text->setFocusPolicy(Qt::ClickFocus);
        row->addWidget(text, 1);
        QToolButton *button = nullptr;
        if (line.onButton) {
            button = new QToolButton(this);
            button->setText(QStringLiteral("..."));
            button->setFocusPolicy(Qt::NoFocus);
            // The callback is copied into the lambda, so it stays valid whatever becomes of the
            // caller's list of lines.
            connect(button, &QToolButton::clicked, this, [f = line.onButton] { f(); });
            row->addWidget(button);
        }
        form->addRow(line.caption, row);
        m_texts.append(text);
        // A null entry is kept for a line without a button, so m_buttons stays index-aligned with
        // m_lines and m_texts; button() can therefore return null.
        m_buttons.append(button);
        if (ds::DataSet *set = levelData(line.level)) {
            connect(set, &ds::DataSet::currentChanged, this, &KuatuHeader::refresh);
            connect(set, &ds::DataSet::rowsReset, this, &KuatuHeader::refresh);
            connect(set, &ds::DataSet::recordChanged, this, &KuatuHeader::refresh);
        }
    }
    // Fills the texts from the rows current at construction, before any signal arrives.
    refresh();
}

void KuatuHeader::refresh()
{
    // Every line is rewritten on each signal, not only the one whose set changed.
    for (int i = 0; i < m_lines.size(); ++i) {
        const ds::DataSet *set = levelData(m_lines.at(i).level);
        QString text;
        if (set && set->isActive() && !set->isEmpty()) {
            text = set->fieldByName(QStringLiteral("Name")).asString();
            if (m_withCode)
                text = levelCode(m_lines.at(i).level) + QLatin1Char(' ') + text;
        }
        m_texts.at(i)->setText(text);
    }
}

void KuatuHeader::setButtonsEnabled(bool on)
{
    // Lines without a button hold null and are skipped.
    for (QToolButton *b : std::as_const(m_buttons))
        if (b)
            b->setEnabled(on);
}
