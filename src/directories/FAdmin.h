#pragma once

#include <QDialog>

class ListForm;
class EditorForm;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;

namespace ds {
class DataSetNavigator;
class DataSetView;
}  // namespace ds

// The administration of users, groups and rules, over TDM2's account tables while they are
// pointed at the administrator's connection (TDM2::BeginAdministration).
class TAdmin : public QDialog {
    Q_OBJECT
public:
    explicit TAdmin(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QTableView *DBGridAccess = nullptr;
    QTableView *DBGridRole = nullptr;
    QTableView *DBGridRoleLnk = nullptr;
    ds::DataSetNavigator *Navigator = nullptr;
    ds::DataSetView *RoleLnkView = nullptr;
    // The read-only panel of the current account.
    QLineEdit *edLogin = nullptr, *edName = nullptr, *edGroup = nullptr, *edStatus = nullptr,
              *edDateCreate = nullptr, *edDateEdit = nullptr;
    QAction *nAccessNew = nullptr, *nAccessEdit = nullptr, *nAccessDel = nullptr;
    QAction *nGroupNew = nullptr, *nGroupEdit = nullptr, *nGroupDel = nullptr;
    QAction *nRoleNew = nullptr, *nRoleDel = nullptr;

    void nAccessNewClick();
    void nAccessEditClick();
    void nAccessDelClick();
    void nGroupNewClick();
    void nGroupEditClick();
    void nGroupDelClick();
    void nRoleNewClick();
    void nRoleDelClick();
    void UpdateButtons();

    // The group editor and the rule list (made on first use).
    EditorForm *RoleEditor();
    ListForm *TypeRoleList();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAccount();
    void showGroup();
    QLineEdit *m_groupName = nullptr;
    QLineEdit *m_groupNote = nullptr;
    void runGroupEditor(const char *mode);
    EditorForm *m_roleEditor = nullptr;
    ListForm *m_typeRoleList = nullptr;
};

// Runs the administration entry of the main window: asks for the credentials of an active
// account whose group holds rule 60, proves them by connecting as that login, and shows the
// administration window on that connection.
void RunAdministration(QWidget *owner);

// Drops the administration windows (they show the shared module's data sets); the main window
// calls it when it goes, before the data modules.
void DestroyAdministration();
