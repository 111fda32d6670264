/*
 * Builds the bank list window over QbBank and its editor, and opens it in a mode the caller gives.
 * The editor checks the МФО through TDM1::BankKeyProblem before it posts. After a save it reopens
 * both bank data sets, so the list and the name look-ups include the saved row. DestroyBankList
 * frees the held window.
 */
#include "directories/BankLists.h"

#include <QLineEdit>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "ui/SingleWindow.h"

namespace {

// Holds the one list window that BankList hands out and DestroyBankList destroys.
ui::SingleWindow<ListForm> g_list;

ListForm *makeList(QWidget *owner)
{
    TDM1 *dm = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список банків");
    l.dataSet = dm->QbBank;
    l.columns = {ds::GridColumn(QStringLiteral("ID_Bank"), QStringLiteral("МФО"), 70).aligned(Qt::AlignCenter),
                 ds::GridColumn(QStringLiteral("Name"), QStringLiteral("Найменування"), 340)};
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    l.closeRule = ListCloseRule::None;
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити банк - ");
    l.deleteQuestionField = QStringLiteral("Name");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = ui::HelpTopic::User;

    EditorDescriptor e;
    e.dataSet = dm->QbBank;
    e.createCaption = QStringLiteral("Створення нового банку");
    e.changeCaption = QStringLiteral("Зміна існуючого банку");
    // The fourth member marks a box read-only, so the two stamp dates are shown but cannot be
    // edited.
    e.boxes = {{QStringLiteral("ID_Bank"), QStringLiteral("МФО банку"), {}, false},
               {QStringLiteral("Name"), QStringLiteral("Назва банку"), {}, false},
               {QStringLiteral("Created"), QStringLiteral("Дата створення"), {}, true},
               {QStringLiteral("Edited"), QStringLiteral("Дата зміни"), {}, true}};
    const QString message =
        QStringLiteral("Перед збереженням необхідно заповнити поля \"МФО банку\" та \"Назва банку\" !");
    // Both required fields share one message that names both, so the user sees the same text
    // whichever field is empty.
    e.required = {{QStringLiteral("ID_Bank"), message}, {QStringLiteral("Name"), message}};
    // The МФО is the key the accounts and payment orders keep: no second bank with it, and no
    // change of it while they name the old one.
    e.check = [dm](const ds::DataSet &bank) { return dm->BankKeyProblem(bank); };
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = l.helpTopic;
    // The new bank takes its place in МФО order; name look-ups see it.
    e.afterSave = [dm] {
        // The key is read before closing, because the current record is lost on close; locate then
        // returns the cursor to the saved bank in the reopened, МФО-ordered list.
        const QVariant mfo = dm->QbBank->fieldByName(QStringLiteral("ID_Bank")).value();
        dm->QbBank->close();
        dm->QbBank->open();
        dm->QbBank->locate(QStringLiteral("ID_Bank"), mfo);
        dm->QsBank->close();
        dm->QsBank->open();
    };
    // The descriptor is captured by value, so each editor this makes starts from the same
    // settings, including the check and afterSave actions above.
    l.createEditor = [e](QWidget *parent) -> EditorForm * {
        auto *editor = new EditorForm(e, parent);
        editor->setObjectName(QStringLiteral("TNewBank"));
        editor->setMinimumWidth(420);
        return editor;
    };
    auto *list = new ListForm(l, owner);
    list->setObjectName(QStringLiteral("TListBank"));
    list->resize(480, 400);
    return list;
}

}  // namespace

ListForm *BankList(QWidget *owner)
{
    return g_list.getMade([owner] { return makeList(owner); });
}

void OpenBankList(const QString &mode, QWidget *owner)
{
    ListForm *list = BankList(owner);
    // The mode travels as the list's hint and is read when exec runs; after exec the hint holds
    // the answer, such as "Ok" for a chosen bank.
    list->setHint(mode);
    list->exec();
}

void DestroyBankList()
{
    g_list.destroy();
}
