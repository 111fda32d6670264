// The land-use kind editor, which stores a new kind before its first target use, and the
// decision editor's rule on the KOATUU code, driven offscreen through the real windows.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ModalDriver.h"
#include "TerritoryFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/DecisionLists.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "directories/UsesLists.h"
#include "ui/MessageBoxes.h"

namespace {

const auto nextModal = testsupport::whenModal;

// The lists go before the data modules their data sets belong to.
struct ListsGone {
    ~ListsGone()
    {
        DestroyUsesLists();
        DestroyDecisionLists();
    }
};

}  // namespace

class UsesDecisionEditorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Створити" in a new kind first stores the kind (a blank name is refused in the old
    // message); the chosen target use is linked; "Відмінити" afterwards keeps both.
    void newKindStoredBeforeItsFirstTargetUse()
    {
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        TDM2 &dm = t.dm2();
        t.connection().insert(QStringLiteral("TypeUses"), {{QStringLiteral("Number"), QStringLiteral("01.01")},
                                                          {QStringLiteral("Name"), QStringLiteral("Для садівництва")}});
        dm.TbTypeUses->requery();
        dm.TsTypeUses->requery();
        ListForm *kinds = UsesList(nullptr);
        ui::MessageBoxScript boxes;
        QString captionAfter;
        int linksShown = -1;
        // The list is empty: its editor opens first, in mode "New".
        nextModal([&](QWidget *w) {
            auto *editor = qobject_cast<EditorForm *>(w);
            QVERIFY(editor);
            auto *append = editor->findChild<QToolButton *>(QStringLiteral("sbAppend"));
            append->click();   // no name yet
            editor->box(QStringLiteral("Name"))->setText(QStringLiteral("Сад"));
            nextModal([&](QWidget *targets) {
                static_cast<ListForm *>(targets)->chooseAction()->trigger();
            });
            append->click();
            captionAfter = editor->windowTitle();
            linksShown = dm.TbUsesLnk->recordCount();
            editor->cancelButton()->click();
            QTimer::singleShot(0, kinds, &QWidget::close);
        });
        kinds->exec();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                    "Прежде чем добавить вид использования необходимо заполнить поле \"Наименование\" !")});
        QCOMPARE(captionAfter, QStringLiteral("Зміна виду використання земель"));
        QCOMPARE(linksShown, 1);
        QCOMPARE(t.count(QStringLiteral("Uses")), 1);
        QCOMPARE(t.count(QStringLiteral("UsesLnk")), 1);
        QCOMPARE(dm.TbUsesLnk->fieldByName(QStringLiteral("NameUses")).asString(), QStringLiteral("01.01 Для садівництва"));
    }

    // A decision is stored only with a name and a code of exactly ten characters.
    void decisionCodeOfTenCharacters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("stored");
        QTest::newRow("nine") << QStringLiteral("051231000") << false;
        // The box takes no more than the column holds, so nothing is cut behind the user's back.
        QTest::newRow("eleven typed, ten taken") << QStringLiteral("05123100051") << true;
        QTest::newRow("ten with blanks around a shorter code") << QStringLiteral(" 05123100 ") << false;
        QTest::newRow("ten") << QStringLiteral("0512310005") << true;
    }
    void decisionCodeOfTenCharacters()
    {
        QFETCH(QString, code);
        QFETCH(bool, stored);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        ListForm *list = DecisionList(nullptr);
        ui::MessageBoxScript boxes;
        bool stayedOpen = false;
        nextModal([&](QWidget *w) {
            auto *editor = qobject_cast<EditorForm *>(w);
            QVERIFY(editor);
            editor->findChild<QPlainTextEdit *>(QStringLiteral("Name"))->setPlainText(QStringLiteral("Рішення сесії"));
            editor->box(QStringLiteral("ID_Kuatu"))->setText(code);
            editor->save();
            stayedOpen = editor->isVisible();
            if (stayedOpen)
                editor->cancelButton()->click();
            QTimer::singleShot(0, list, &QWidget::close);
        });
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QCOMPARE(t.count(QStringLiteral("Decision")), stored ? 1 : 0);
        QCOMPARE(stayedOpen, !stored);
        QCOMPARE(boxes.texts().isEmpty(), stored);
        if (!stored)
            QCOMPARE(boxes.texts().first(),
                     QStringLiteral("Перед збереженням необхідно заповнити поля \"Найменування\" та \"Код КУАТУ\" !"));
    }
};

TAVO_TEST(UsesDecisionEditorsTest)
#include "UsesDecisionEditorsTest.moc"
