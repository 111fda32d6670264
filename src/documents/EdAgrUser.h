#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ds {
class BinderGroup;
class DataSet;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// A subject of right of the current agreement (TDM1.TbAgrUser): the holder, person or firm, typed
// or picked, and the decision that establishes the right. Saving finds or creates the person or
// firm and the decision the boxes name, all in one transaction with the subject row. The caller
// writes "New" or "Edit" into hint() before exec(); afterwards it reads "Ok" or "Cancel".
class TNewAgrUser : public QDialog {
    Q_OBJECT
public:
    explicit TNewAgrUser(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // The lists this window chooses from, set by the main window (answer: a row was chosen, now
    // current in DM2's TbTypePerson or DM1's QbDecision). Without them the buttons are disabled.
    static std::function<bool(QWidget *parent)> chooseTypePerson, chooseDecision;

    void ShowSubject(bool withCode);
    void ShowDecision(const QVariant &idDecision);
    void UpdatePartVisibility();
    bool IsMouseOverLookup(const QPoint &globalPos) const;
    // "Зберегти": false when refused (its message shown, the row still in insert or edit, nothing
    // written). A database error throws after the transaction was rolled back.
    bool Save();
    void CancelEdit();

    // Buttons and typing aids, as the window runs them.
    void sbListUsersClick();      // "Список суб'єктів права"
    void sbTypePersonClick();     // "Список видів категорій землекористувачів"
    void sbDecisionsClick();      // "Список рішень"
    void sbKuatuClick();          // "Вибір коду КУАТУ"
    void declineClick(bool dative);
    void lookupClick(int row);

    QTabWidget *PageControl1 = nullptr;
    QWidget *tsSubject = nullptr, *tsDecision = nullptr;
    QLineEdit *edID = nullptr, *edDateFirst = nullptr, *edDateLast = nullptr, *edPart = nullptr;
    QLabel *lbPart = nullptr;
    QComboBox *cbTypeOwner = nullptr, *cbTypePerson = nullptr;
    QLineEdit *edUserCode = nullptr, *cbUserName = nullptr, *edFamily2 = nullptr, *edFamily3 = nullptr,
              *edUserAddress = nullptr, *edUserPhone = nullptr;
    QLineEdit *edDecIKN = nullptr, *edDecNumber = nullptr, *edDecData = nullptr, *edDecBlank = nullptr,
              *edDecFirm = nullptr, *edDecPost = nullptr, *edDecPeople = nullptr;
    QPlainTextEdit *meDecName = nullptr;
    QComboBox *edDecType = nullptr;
    QToolButton *sbListUsers = nullptr, *sbTypePerson = nullptr, *sbDecisions = nullptr, *sbKuatu = nullptr,
                *sbDative = nullptr, *sbGenitive = nullptr, *abListEvent = nullptr;
    QPushButton *btSave = nullptr, *btCancel = nullptr;
    QWidget *PanelLookup = nullptr;
    QListWidget *lbLookup = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Keys {
        QVariant people = 0, firm = 0, decision = 0;
        bool personAdded = false, firmAdded = false;
    };
    void buildWindow();
    void run(const std::function<void()> &step);
    int typeOwnerId() const;
    // The ownership form's flag: firm (true) or person (false); nothing when the form is unknown.
    std::optional<bool> formIsFirm() const;
    void edUserCodeChange();
    void cbUserNameChange();
    void edDecNumberChange();
    void updateLookupPanel();
    void saveSubject(Keys &keys);
    void saveDecision(const QVariant &decisionDate, Keys &keys);
    void cancelPendingLookups();

    ds::DataSet *m_set;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    QString m_hint;
};

TNewAgrUser *NewAgrUser(QWidget *parent = nullptr);
