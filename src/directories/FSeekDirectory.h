#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ds {
class DataSet;
}

// The search window of the persons and the firms lists: three kinds of search (name, address,
// code), each with its box. "Знайти" fills the hit set and moves the list's data set to the first
// hit; "Продовжити пошук" to each further one, wrapping after the last. The hits stay open after
// the window closes, so that F3 of the list continues the last search.
class TSeekDirectory : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString caption;
        QString captions[3];       // the three kinds, the first on at first
        ds::DataSet *target = nullptr;   // the list's data set the hits move
        QString key;               // its key, which the hits carry
        // Fills the hits for the kind (0..2) and the trimmed text.
        std::function<void(ds::DataSet &hits, int kind, const QString &text)> seek;
    };
    explicit TSeekDirectory(Setup setup, QWidget *parent = nullptr);

    void sbFindClick();
    void FindNext();
    // The quick search of the list: a name search for `text` without showing the window.
    void findByName(const QString &text);

    ds::DataSet *QbSelect = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *SpeedButton3 = nullptr, *sbFindNext = nullptr, *sbCancel = nullptr;

    int exec() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Setup m_setup;
};
