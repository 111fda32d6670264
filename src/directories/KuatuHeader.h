#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "data/references/ReferenceModule.h"

class QLineEdit;
class QToolButton;

// Read-only lines naming the current area, district, council or settlement of the territorial
// directory above a list or in an editor, each with an optional small button. The lines follow
// the current rows of TDM2's territorial data sets.
class KuatuHeader : public QWidget {
    Q_OBJECT
public:
    struct Line {
        TDM2::KuatuList level;
        QString caption;
        std::function<void()> onButton;   // none: no button
    };
    // `withCode`: the line shows the level's code before its name, as the editors do.
    KuatuHeader(const QList<Line> &lines, bool withCode, QWidget *parent = nullptr);

    void refresh();
    QLineEdit *text(int line) const { return m_texts.at(line); }
    QToolButton *button(int line) const { return m_buttons.at(line); }
    void setButtonsEnabled(bool on);

    // The data set of a level and its code as shown ("05", "123", "12300").
    static ds::DataSet *levelData(TDM2::KuatuList level);
    static QString levelCode(TDM2::KuatuList level);

private:
    QList<Line> m_lines;
    bool m_withCode = false;
    QList<QLineEdit *> m_texts;
    QList<QToolButton *> m_buttons;
};
