#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QAction;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;

namespace ds {
class DataSet;
class DataSetModel;
}  // namespace ds

// The invoice search window. Its hit list outlives the window's showing: the main window's
// "Продовжити пошук" and its quick searches step through whichever hit list ran last, so the
// window is made once (SeekScore) and kept.
class TSeekScore : public QDialog {
    Q_OBJECT
public:
    explicit TSeekScore(QWidget *parent = nullptr);
    ~TSeekScore() override;

    QRadioButton *RadioButton2 = nullptr;   // "Рахунок №"
    QRadioButton *RadioButton3 = nullptr;   // "Договір №"
    QRadioButton *RadioButton4 = nullptr;   // "Акт №"
    QRadioButton *RadioButton5 = nullptr;   // "Замовник"
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *sbFind = nullptr;
    QPushButton *sbFindNext = nullptr;
    QPushButton *sbClose = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // The hit list, on the business connection. Its rows carry the key of the register they
    // belong to: ID_Agreement, ID_AgrPay or ID_AgrTax.
    ds::DataSet *QbSelect = nullptr;

    // Replaces the hit list by the rows of a statement with bound parameters and shows the first
    // hit, as "Знайти" does; the main window's quick searches of payment orders and tax
    // invoices come in here. Throws when the statement fails (the hit list is then closed).
    void runHitQuery(const QString &sql, const QVariantMap &params);

    // As the buttons do, but a failing statement throws here; clicking the buttons shows it in
    // the application's error box instead.
    // Replaces the hit list by the rows whose column contains the text (trimmed; "%" and "_"
    // keep their pattern meaning; any case), as runHitQuery does. selectAndFrom is the
    // statement's select and from lines.
    void runContainsSearch(const QString &selectAndFrom, const QString &column, const QString &order,
                           const QString &text);

    void sbFindClick();
    void sbFindNextClick();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Entering a box selects its radio button.
    void Edit2Enter();
    void Edit3Enter();
    void Edit4Enter();
    void Edit5Enter();
    // Shared by the four boxes: releasing Enter clicks "&Знайти".
    void Edit5KeyUp(int key);
    void sbCloseClick();
    // The buttons' own handlers: a failure is shown in the error box here, so that no exception
    // travels through the event loop.
    void runGuarded(void (TSeekScore::*handler)());
    void useBusinessConnection();

    QAction *aHelp = nullptr;
    ds::DataSetModel *m_model = nullptr;
};

// The single instance: null until EnsureSeekScore first made it.
TSeekScore *SeekScore();
// Makes the window on first use as a child of owner (the main window), so that it goes with it.
TSeekScore *EnsureSeekScore(QWidget *owner);
