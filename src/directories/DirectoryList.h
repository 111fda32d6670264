#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "directories/FSeekDirectory.h"
#include "directories/ListForm.h"

class QToolButton;

// The list of a directory that is searched on the server (persons, firms): sort buttons over the
// grid that set the data set's index, "Зберегти" that reads the table again on the same row, the
// search window with "Продовжити пошук", and the quick search of a key typed into the grid
// (digits: a prefix of the code, other letters: the name search).
class DirectoryList : public ListForm {
    Q_OBJECT
public:
    struct Sort {
        QString hint;
        QString text;
        QString index;
    };
    struct Setup {
        QString key;                    // the data set's key column
        QList<Sort> sorts;
        int firstSort = 0;              // down when first shown
        TSeekDirectory::Setup seek;
        QString seekName;               // the search window's object name
        QString quickCaption;           // the quick-search box's caption
        QString codeField;              // the column a typed number is a prefix of
        QString codeMissing;            // "%1": the typed text
        QString nameMissing;
        std::function<void()> reread;   // what "Зберегти" reads again besides the list
        bool chooseEdits = false;       // "Обрати" opens the editor unless a caller selects
    };
    DirectoryList(const ListDescriptor &descriptor, Setup setup, QWidget *parent);

    void chooseRow() override;
    void reload();
    void search();
    void findNext();
    // The quick search as a key typed into the grid starts it.
    void quickSearch(QChar first);

    TSeekDirectory *seekWindow() const { return m_seek; }
    QAction *reloadAction() const { return m_reload; }
    QAction *searchAction() const { return m_search; }
    QAction *findNextAction() const { return m_findNext; }
    QToolButton *sortButton(int i) const { return m_sortButtons.value(i); }

private:
    TSeekDirectory *ensureSeek();
    void sortBy(const QString &index);

    Setup m_setup;
    TSeekDirectory *m_seek = nullptr;
    QAction *m_reload = nullptr, *m_search = nullptr, *m_findNext = nullptr;
    QList<QToolButton *> m_sortButtons;
};
