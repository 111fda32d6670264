#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QButtonGroup;
class QLineEdit;
class QTableView;
class QToolButton;
class TSeekObject;

// The land base of the cadastral database, one line per land object and subject of right
// (TDM1.QbObjUser, read only), from which the parcel editor picks a parcel with its owner. Shown
// in mode "Select"; answers "Ok" when a row was chosen, "Cancel" otherwise. The chosen row's
// values are kept in result() on every close (empty when the list was empty).
class TListObjUser : public QDialog {
    Q_OBJECT
public:
    explicit TListObjUser(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    struct Result {
        QVariant ID_Object, ID_User, ID_TypeOwner, ID_TypePerson, ID_Decision;
        QVariant DateFirst, DateLast;
        QString IKN, Address, NameUser, Part;
        double Area = 0;
    };
    const Result &result() const { return m_result; }

    // The quick-search box, set by the main window: shows `caption` with `text` typed, answers
    // whether the user confirmed, with the final text in `text`. Without it typing does nothing.
    static std::function<bool(QWidget *parent, const QString &caption, QString &text)> quickSearch;
    // Whether a character typed into the grid starts the quick search (set with quickSearch).
    static std::function<bool(QChar c)> opensQuickSearch;

    void OpenQuery();
    void chooseRow();          // "Обрати", Enter, double-click
    void seekClick();          // "Пошук ..."
    void seekNextClick();      // "Продовжити пошук"
    void kuatuClick();         // "Обрати код КУАТУ"
    // The grid's quick search, started by a typed character.
    void QuickSearch(const QString &typed);
    // Positions the list on the object, then on its subject when given.
    void positionOn(const QVariant &idObject, const QVariant &idUser);

    QLineEdit *edKuatu = nullptr;
    QToolButton *sbKuatu = nullptr;
    QButtonGroup *sortButtons = nullptr;
    QTableView *grid = nullptr;
    QAction *aChoose = nullptr, *aSeek = nullptr, *aSeekNext = nullptr, *aCreate = nullptr, *aEdit = nullptr,
            *aDelete = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const std::function<void()> &step);

    QString m_hint;
    Result m_result;
};

TListObjUser *ListObjUser(QWidget *parent = nullptr);
// The search window once "Пошук ..." or a quick search made it; null before.
TSeekObject *SeekObject();
