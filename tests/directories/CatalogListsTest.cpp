// The price catalog windows driven as a user drives them (TAVO_NEEDS_PGSQL for the paste's
// transaction): a catalog built through the drill-down's editors, the price table's paste, and
// the delete questions and refusals.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QImage>
#include <QHeaderView>
#include <QStyle>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

#include "ModalScript.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "directories/CatalogEditor.h"
#include "directories/CatalogLists.h"
#include "directories/ListForm.h"
#include "directories/SrvDetailLists.h"
#include "directories/TemplateLists.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

using Script = testsupport::ModalScript;

ListForm *asList(QWidget *w)
{
    return static_cast<ListForm *>(w);
}

void typeInto(QWidget *editor, const char *field, const QString &text)
{
    QWidget *box = editor->findChild<QWidget *>(QLatin1String(field));
    QVERIFY2(box, field);
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->clear();
    // As the keyboard sends it, Cyrillic included.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

void save(QWidget *editor)
{
    static_cast<EditorForm *>(editor)->saveButton()->click();
}

struct Catalog {
    explicit Catalog(const QString &engine) : fixture(engine), dm4(fixture.dm2(), nullptr)
    {
        setDM4(&dm4);
        fixture.connection().insert(QStringLiteral("TypeParameter"), {{QStringLiteral("ID_TypeParameter"), 907},
                                                                       {QStringLiteral("Name"), QStringLiteral("Площа угідь, га")},
                                                                       {QStringLiteral("ID_TypeValue"), 9}});
        DM2()->TbTypeParameter->requery();
    }
    ~Catalog()
    {
        DestroyTemplateLists();
        DestroyCatalogLists();
        setDM4(nullptr);
    }
    int count(const QString &sql) { return fixture.connection().scalar(sql).toInt(); }
    // A sub-section 11 under top section 10 of collection 1, current in TbServiceLnk.
    void subSection()
    {
        db::Connection &c = fixture.connection();
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}, {QStringLiteral("Name"), QStringLiteral("З")}});
        c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), 10}, {QStringLiteral("ID_Service"), 1}});
        c.insert(QStringLiteral("ServiceList"),
                 {{QStringLiteral("ID_ServiceList"), 11}, {QStringLiteral("ID_Service"), 1}, {QStringLiteral("ID_ServiceLnk"), 10}});
        dm4.TbService->requery();
        dm4.ShowSubSections(10);
    }

    testsupport::ModuleFixture fixture;
    TDM4 dm4;
};

}  // namespace

class CatalogListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // From an empty catalog: each empty list opens its editor at once; a collection, a top
    // section, a sub-section of the second kind and its parameter are made in the editors, the
    // parameter's name copied from its kind; closing the lists walks back out.
    void catalogBuiltThroughEditors()
    {
        Catalog c(QStringLiteral("sqlite"));
        QWidget owner;
        Script s;
        QStringList captions;
        s.add(QStringLiteral("TNewService"), [&](QWidget *e) {
            captions << e->windowTitle();
            save(e);   // nothing typed: refused, stays open
        });
        s.add(QStringLiteral("TNewService"), [&](QWidget *e) {
            c.dm4.TbService->fieldByName(QStringLiteral("Date")).setValue(QDate(2026, 2, 1));
            typeInto(e, "Name", QStringLiteral("Збірник цін 2026"));
            save(e);
        });
        s.add(QStringLiteral("TListService"), [](QWidget *l) { asList(l)->chooseAction()->trigger(); });
        s.add(QStringLiteral("TNewServiceLst"), [&](QWidget *e) {
            captions << e->windowTitle();
            typeInto(e, "Number", QStringLiteral("1"));
            typeInto(e, "Name", QStringLiteral("Топографічні роботи"));
            save(e);
        });
        s.add(QStringLiteral("TListServiceLst"), [](QWidget *l) { asList(l)->chooseAction()->trigger(); });
        s.add(QStringLiteral("TNewServiceLnk"), [&](QWidget *e) {
            typeInto(e, "Number", QStringLiteral("2"));
            typeInto(e, "Table", QStringLiteral("Таблиця 5"));
            typeInto(e, "Name", QStringLiteral("Зйомка 1:500"));
            static_cast<CatalogEditor *>(e)->radio(QStringLiteral("ID_ServiceType"), 1)->click();
            save(e);
        });
        s.add(QStringLiteral("TListServiceLnk"), [](QWidget *l) {
            asList(l)->toolBar()->findChild<QAction *>(QStringLiteral("ToolButton6"))->trigger();
        });
        s.add(QStringLiteral("TNewSrvParam"), [&](QWidget *e) {
            typeInto(e, "Number", QStringLiteral("1"));
            auto *kinds = e->findChild<QComboBox *>(QStringLiteral("ID_TypeParameter"));
            kinds->setCurrentIndex(kinds->findText(QStringLiteral("Площа угідь, га")));
            emit kinds->activated(kinds->currentIndex());
            static_cast<CatalogEditor *>(e)->radio(QStringLiteral("ID_TypeValue"), 2)->click();
            save(e);
        });
        s.add(QStringLiteral("TListSrvParam"), [](QWidget *l) { l->close(); });
        s.add(QStringLiteral("TListServiceLnk"), [](QWidget *l) { l->close(); });
        s.add(QStringLiteral("TListServiceLst"), [](QWidget *l) { l->close(); });
        s.add(QStringLiteral("TListService"), [](QWidget *l) { l->close(); });
        ui::MessageBoxScript boxes;
        RunCatalogDrillDown(&owner);
        QVERIFY(!s.timedOut());
        QVERIFY2(s.steps.isEmpty(), qPrintable(s.steps.value(0).window));
        QCOMPARE(boxes.texts(), QStringList(QStringLiteral(
                                    "Перед збереженням необхідно заповнити поля \"Дата збірника\" та \"Найменування\" !")));
        QCOMPARE(captions, QStringList({QStringLiteral("Створення збірника цін"), QStringLiteral("Створення разділу у сборнику цін")}));
        db::Connection &db = c.fixture.connection();
        QCOMPARE(db.scalar(QStringLiteral("Select Name From Service")).toString(), QStringLiteral("Збірник цін 2026"));
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceList Where ID_ServiceLnk Is Null And ID_Service = 1")), 1);
        QCOMPARE(db.scalar(QStringLiteral("Select Name || '|' || \"Table\" || '|' || ID_ServiceType || '|' || Number From ServiceList "
                                          "Where ID_ServiceLnk Is Not Null"))
                     .toString(),
                 QStringLiteral("Зйомка 1:500|Таблиця 5|1|2"));
        QCOMPARE(db.scalar(QStringLiteral("Select Name || '|' || ID_TypeParameter || '|' || ID_TypeValue From ServiceParam")).toString(),
                 QStringLiteral("Площа угідь, га|907|2"));
    }

    // Pasted text: lines ending in LF or CRLF, cells "days/price" separated by "|"; a cell
    // without "/" is skipped; a cell that is no number stores nothing and names its line.
    void paste_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");   // days/price of the rows afterwards
        QTest::addColumn<QString>("message");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            const QStringList three{QStringLiteral("2/150"), QStringLiteral("3/200"), QStringLiteral("1.5/90")};
            QTest::addRow("%s LF", engine) << e << QStringLiteral("2/150|3/200\nx|1,5/90") << three << QString();
            QTest::addRow("%s CRLF", engine) << e << QStringLiteral("2/150|3/200\r\nx|1,5/90\r\n") << three << QString();
            QTest::addRow("%s bad second line", engine)
                << e << QStringLiteral("2/150|3/200\n4/abc|1,5/90") << QStringList() << QStringLiteral("Рядок 2, комірка 1");
            QTest::addRow("%s nothing to paste", engine) << e << QStringLiteral("текст без цін") << QStringList() << QString();
        }
    }
    void paste()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        Catalog c(engine);
        c.subSection();
        ListForm *table = SrvTableList();
        QAction *paste = table->findChild<QAction *>(QStringLiteral("N2"));
        QVERIFY(paste);
        QApplication::clipboard()->setText(text);
        ui::MessageBoxScript boxes;
        paste->trigger();
        if (message.isEmpty()) {
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts().first().startsWith(message), qPrintable(boxes.texts().first()));
        }
        QStringList stored;
        DataSet &t = *c.dm4.TbSrvTable;
        for (t.first(); !t.eof(); t.next())
            stored << QString::number(t.fieldByName(QStringLiteral("DaysB")).asFloat()) + QLatin1Char('/')
                          + QString::number(t.fieldByName(QStringLiteral("B")).asFloat());
        QCOMPARE(stored, rows);
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceTbl Where ID_ServiceList = 11")), rows.size());
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceTbl Where A Is Not Null Or DaysA Is Not Null")), 0);
        // A picture only adds nothing.
        QApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
        paste->trigger();
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceTbl")), rows.size());
    }

    // "Таблиця значень розділу" stores a row typed into its grid when its close box closes it,
    // the cell still being edited; a row its checks refuse keeps the window open with the
    // message; the empty row shown for an empty table is not stored.
    // A typed price row is stored as the list closes. One the table refuses keeps the list open
    // only while the user wants to correct it: the refusal is followed by the question whether to
    // close without the row, so that a row that can never be stored cannot hold the list open.
    void priceTableStoresTypedRowOnClose_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("refusals");     // how many stores the table refuses
        QTest::addColumn<QString>("answers");  // to "close without the row?": Y or N, in turn
        QTest::addColumn<bool>("openAfterFirstClose");
        QTest::addColumn<int>("stored");
        QTest::newRow("typed, cell open") << QStringLiteral("150") << 0 << "" << false << 1;
        QTest::newRow("refused, kept, then stored") << QStringLiteral("150") << 1 << "N" << true << 1;
        QTest::newRow("refused, given up") << QStringLiteral("150") << 1 << "Y" << false << 0;
        QTest::newRow("refused every time, given up") << QStringLiteral("150") << 2 << "NY" << true << 0;
        QTest::newRow("nothing typed") << QString() << 0 << "" << false << 0;
    }
    void priceTableStoresTypedRowOnClose()
    {
        QFETCH(QString, typed);
        QFETCH(int, refusals);
        QFETCH(QString, answers);
        QFETCH(bool, openAfterFirstClose);
        QFETCH(int, stored);
        Catalog c(QStringLiteral("sqlite"));
        c.subSection();
        DataSet &rows = *c.dm4.TbSrvTable;
        const QString refusal = QStringLiteral("Ціну не прийнято");
        int refusalsLeft = refusals;
        const DataSet::Event before = rows.beforePost;
        rows.beforePost = [&refusalsLeft, before, refusal](DataSet &d) {
            if (refusalsLeft > 0) {
                --refusalsLeft;
                throw ds::DataSetError(refusal);
            }
            if (before)
                before(d);
        };
        ui::MessageBoxScript boxes;
        QStringList expected;
        for (QChar a : answers) {
            boxes.push(ui::Answer::Ok);   // the refusal
            boxes.push(a == QLatin1Char('Y') ? ui::Answer::Yes : ui::Answer::No);
            expected << refusal << QStringLiteral("Рядок, набраний у таблиці, не збережено. Закрити вікно без нього?");
        }
        bool openAfterFirst = false;
        bool openAfterSecond = false;
        Script s;
        s.add(QStringLiteral("TListSrvTable"), [&](QWidget *w) {
            QTableView *grid = asList(w)->grid();
            if (!typed.isEmpty()) {
                grid->setCurrentIndex(grid->model()->index(0, 5));   // "A" of the appended row
                grid->setFocus();
                QTest::keyClicks(grid, typed.left(1));   // opens the cell's editor
                auto *cell = grid->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
                QVERIFY(cell);
                QTest::keyClicks(cell, typed.mid(1));
            }
            w->close();
            openAfterFirst = w->isVisible();
            if (w->isVisible())
                w->close();
            openAfterSecond = w->isVisible();
            if (w->isVisible())
                static_cast<QDialog *>(w)->QDialog::done(QDialog::Rejected);   // never leave it waiting
        });
        SrvTableList()->exec();
        rows.beforePost = before;
        QVERIFY(!s.timedOut());
        QCOMPARE(openAfterFirst, openAfterFirstClose);
        QVERIFY(!openAfterSecond);
        QCOMPARE(boxes.shown().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(boxes.texts().at(i).contains(expected.at(i)), qPrintable(boxes.texts().at(i)));
        QVERIFY(!SrvTableList()->isVisible());
        QVERIFY(!rows.isEditing());
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceTbl Where ID_ServiceList = 11")), stored);
        if (stored)
            QCOMPARE(c.fixture.connection().scalar(QStringLiteral("Select A From ServiceTbl")).toDouble(), 150.0);
    }

    // The price table's column heads are whole when the list first shows: each column is as wide
    // as its title drawn bold (the header marks the current row's columns so) with the header's
    // margins, whatever narrower width the list gives it.
    void tableHeadsWholeOnFirstShow()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.subSection();
        c.fixture.connection().insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), 1}, {QStringLiteral("ID_ServiceList"), 11},
                                                                     {QStringLiteral("Number"), 1}, {QStringLiteral("A"), 100.0}});
        c.dm4.TbSrvTable->requery();
        ListForm *table = SrvTableList();
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        if (!keep.isEmpty())
            table->grab().save(keep + QStringLiteral("/price-table.png"));
        QHeaderView *header = table->grid()->horizontalHeader();
        QFont bold = header->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QVERIFY(header->count() >= 9);
        for (int column = 0; column < header->count(); ++column) {
            const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) >= metrics.horizontalAdvance(title) + margins,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(title).arg(header->sectionSize(column)).arg(metrics.horizontalAdvance(title) + margins)));
        }
        table->close();
    }

    // The delete questions of the catalog and detail lists, in the program's words, and a
    // collection that still has sections is refused with a message instead of leaving them
    // behind. Those lists hint their choose button "Вибір запису"; the kinds list "Обрати".
    void deleteQuestions()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.subSection();
        c.fixture.connection().exec(QStringLiteral("Update ServiceList Set Name = 'Підрозділ' Where ID_ServiceList = 11"));
        c.fixture.connection().exec(QStringLiteral("Update ServiceList Set Name = 'Розділ' Where ID_ServiceList = 10"));
        c.fixture.connection().insert(QStringLiteral("ServiceCat"), {{QStringLiteral("ID_ServiceCat"), 1},
                                                                    {QStringLiteral("ID_ServiceList"), 11},
                                                                    {QStringLiteral("Number"), 1},
                                                                    {QStringLiteral("Name"), QStringLiteral("II")}});
        c.dm4.TbServiceLst->requery();
        c.dm4.ShowSubSections(10);
        ui::MessageBoxScript boxes({ui::Answer::Cancel, ui::Answer::Cancel, ui::Answer::Cancel, ui::Answer::Ok});
        SrvCatList()->deleteAction()->trigger();
        ServiceLnkList()->deleteAction()->trigger();
        ServiceLstList()->deleteAction()->trigger();
        ServiceList()->deleteAction()->trigger();
        QCOMPARE(boxes.texts().value(0), QStringLiteral("Ви впевнені, що бажаєте видалити розділ - II ?"));
        QCOMPARE(boxes.texts().value(1), QStringLiteral("Ви впевнені, що бажаєте видалити збірник цін - Підрозділ ?"));
        QCOMPARE(boxes.texts().value(2), QStringLiteral("Ви впевнені, що бажаєте видалити збірник цін - Розділ ?"));
        QCOMPARE(boxes.texts().value(3), QStringLiteral("Ви впевнені, що бажаєте видалити сбірник цін - З ?"));
        QVERIFY2(boxes.texts().value(4).contains(QStringLiteral("містить розділи")), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        for (ListForm *list : {ServiceList(), ServiceLstList(), ServiceLnkList(), SrvParamList(), SrvCatList(), SrvNoteList()})
            QVERIFY2(list->chooseAction()->toolTip() == QStringLiteral("Вибір запису"), qPrintable(list->objectName()));
        QCOMPARE(TypeParameterList()->chooseAction()->toolTip(), QStringLiteral("Обрати"));
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From Service")), 1);
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceCat")), 1);
    }

    // The note editor's value boxes follow the comparison: a range shows both, labelled "від";
    // switching to "більше (>)" hides the upper bound and relabels the first without clearing it.
    // The kinds list keeps the current kind when its order changes.
    void noteLabelsAndKindSort()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.subSection();
        Script s;
        QStringList seen;
        s.add(QStringLiteral("TNewSrvNote"), [&](QWidget *e) {
            auto *editor = static_cast<CatalogEditor *>(e);
            auto *from = e->findChild<QLabel *>(QStringLiteral("lbValueFrom"));
            auto *to = e->findChild<QLineEdit *>(QStringLiteral("ValueTo"));
            seen << from->text() + (to->isHidden() ? QStringLiteral(" -") : QStringLiteral(" +"));
            editor->radio(QStringLiteral("ID_TypeValue"), 6)->click();
            seen << from->text() + (to->isHidden() ? QStringLiteral(" -") : QStringLiteral(" +"));
            c.dm4.TbSrvNote->fieldByName(QStringLiteral("ValueTo")).setValue(7.5);
            editor->radio(QStringLiteral("ID_TypeValue"), 2)->click();
            seen << from->text() + (to->isHidden() ? QStringLiteral(" -") : QStringLiteral(" +"));
            seen << QString::number(c.dm4.TbSrvNote->fieldByName(QStringLiteral("ValueTo")).asFloat());
            editor->cancelButton()->click();
        });
        s.add(QStringLiteral("TListSrvNote"), [](QWidget *l) { l->close(); });
        ListForm *notes = SrvNoteList();
        notes->setHint(QString());
        notes->exec();
        QVERIFY(!s.timedOut());
        QCOMPARE(seen, QStringList({QStringLiteral("Значення (дорівнює) -"), QStringLiteral("Значення (від) +"),
                                    QStringLiteral("Значення (більше) -"), QStringLiteral("7.5")}));
        QCOMPARE(c.count(QStringLiteral("Select Count(*) From ServiceNote")), 0);

        ListForm *kinds = TypeParameterList();
        DataSet &set = *DM2()->TbTypeParameter;
        QVERIFY(set.locate(QStringLiteral("ID_TypeParameter"), 907));
        kinds->findChild<QToolButton *>(QStringLiteral("sbSortCode"))->click();
        QCOMPARE(set.fieldByName(QStringLiteral("ID_TypeParameter")).asInteger(), 907);
        set.first();
        const int firstByCode = set.fieldByName(QStringLiteral("ID_TypeParameter")).asInteger();
        QCOMPARE(firstByCode, c.count(QStringLiteral("Select Min(ID_TypeParameter) From TypeParameter")));
    }

    // A template item: saved without a section it is refused with the one message and nothing is
    // stored; with a section and a blank name it takes the section's name and kind.
    void templateItem()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.subSection();
        db::Connection &db = c.fixture.connection();
        db.exec(QStringLiteral("Update ServiceList Set Name = 'Зйомка', ID_ServiceType = 1 Where ID_ServiceList = 11"));
        db.insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("Шаблон")}}, QStringLiteral("ID_ListService"));
        c.dm4.TbListService->requery();
        c.dm4.TsServiceLst->requery();
        Script s;
        QStringList sections;
        s.add(QStringLiteral("TNewSrvLnk"), [&](QWidget *e) {
            save(e);   // collection 1 is preset, no section chosen: refused
            auto *list = e->findChild<QListWidget *>(QStringLiteral("ID_ServiceList"));
            for (int i = 0; i < list->count(); ++i)
                sections << list->item(i)->text();
            list->setCurrentRow(sections.indexOf(QStringLiteral("Зйомка")));
            save(e);
        });
        s.add(QStringLiteral("TListSrvLnk"), [](QWidget *l) { l->close(); });
        ui::MessageBoxScript boxes;
        ListForm *items = EstimateTemplateItemList();
        items->setHint(QLatin1String(formmode::Select));
        items->exec();
        QVERIFY(!s.timedOut());
        QCOMPARE(boxes.texts(), QStringList(QStringLiteral("Перед збереженням необхідно запонити поля \"Збірник\" та \"Параметр\" !")));
        QVERIFY(sections.contains(QStringLiteral("Зйомка")));
        QCOMPARE(db.scalar(QStringLiteral("Select Name || '|' || ID_ServiceList || '|' || ID_ServiceType || '|' || Number "
                                          "From ListServiceLnk"))
                     .toString(),
                 QStringLiteral("Зйомка|11|1|1"));
        QVERIFY(!c.dm4.TbServiceList->isActive());
    }
};

TAVO_TEST(CatalogListsTest)
#include "CatalogListsTest.moc"
