#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class QPlainTextEdit;
class QTableView;
class QTableWidget;
class QUrl;

// "Параметри кошториса": the parameter values of the estimate's sections, one row per parameter
// of the current section, each shown in the form of its kind and offering the values the price
// catalog knows for it. A value is stored when the user moves to another section or the window
// loses activation or closes, and only when it was changed and reads back as a number of its
// kind without loss; a value that does not is named in a message and shown as stored again. A
// close that meets a value it cannot store (or a store that fails) says what would be lost and
// lets the user keep the window open to correct it, or close it without the value.
class TEditParam : public QDialog {
    Q_OBJECT
public:
    explicit TEditParam(QWidget *parent = nullptr);
    ~TEditParam() override;

    void LoadParams();
    // False when a changed value was refused (and named in a message).
    bool StoreParams();
    void FillPickList();

    // Stores the values into their section and shows the section now current (what a click or a
    // key in the section grid does).
    void SwitchSection();

    QVariant SectionId;
    bool ListChanged = false;

    QTableView *DBGrid1 = nullptr;
    QTableWidget *ListEdit = nullptr;
    QPlainTextEdit *ListMemo = nullptr;

    // The choices the current row's drop-down offers.
    QStringList pickList(int row) const;

    // A double-click on the value list: a value that names an existing file opens it through the
    // desktop, as a document of the agreement does; true when it did.
    bool ListEditDblClick(const QString &value);
    // Where such a file goes; tests replace it (default: the desktop's handler for the file's type).
    std::function<void(const QUrl &)> openDocument;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    // One value row: the parameter it belongs to and the text as loaded.
    struct Row {
        QVariant idCostParam;
        int kind = 0;
        QString loaded;
    };
    // StoreParams for the given section; true when there was nothing to store.
    bool storeInto(const QVariant &sectionId);
    void loadPickList(int row, const QList<QPair<QString, QString>> &rows);

    QList<Row> m_rows;
    bool m_busy = false;        // the list is being filled: no change counts
    bool m_switching = false;   // the section grid is moved by the store, not by the user
    bool m_closing = false;     // closing: a refused value is told by the close's own question
    QStringList m_refused;      // the values the last store refused
};

// The single instance, created on first use.
TEditParam *EditParam(QWidget *parent = nullptr);
void DestroyEditParam();
