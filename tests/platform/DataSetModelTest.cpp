// The grid model, its view binding and the record navigator over a data set on SQLite.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/DataSetNavigator.h"
#include "db/Connection.h"

using ds::DataSet;
using ds::DataSetModel;
using ds::DataSetNavigator;
using ds::FieldDef;
using Nav = DataSetNavigator;

namespace {

// The tests address rows by their position in this list, because the fixture inserts the customers
// in this order and the data set shows them in that order, so row n holds kNames[n].
const QStringList kNames = {QStringLiteral("Іваненко"), QStringLiteral("Петренко"), QStringLiteral("Сидоренко"),
                            QStringLiteral("Бойко")};

// Four customers, and a key-less link table of four notes.
struct Fixture {
    // Each Fixture gets its own SQLite database, so no test sees another's rows. Members are
    // destroyed in reverse order, so the connection c is released before tdb.
    testsupport::TestDatabase tdb{QStringLiteral("sqlite")};
    std::unique_ptr<db::Connection> c = tdb.open();

    Fixture()
    {
        // Paid holds 0 or 1 and is read as a flag: the row painter and the "Paid = 1" filter both
        // test it.
        c->exec(QStringLiteral("CREATE TABLE Cust (ID INTEGER PRIMARY KEY AUTOINCREMENT, Num INTEGER, "
                               "Name VARCHAR(30), Summ FLOAT, Created DATETIME, Paid INTEGER)"));
        // The Lnk table has no key column, unlike Cust.
        c->exec(QStringLiteral("CREATE TABLE Lnk (A INTEGER, B INTEGER, Note VARCHAR(20))"));
        // Columns are Num, Name, Summ, Created and Paid. The third row has NULL Summ and Created
        // for the empty-value case. Paid runs 1, 0, 1, 0, so the filter "Paid = 1" keeps rows 0
        // and 2.
        const QList<QVariantList> rows = {
            {1, kNames[0], 12.5, QDateTime(QDate(2009, 3, 5), QTime(0, 0)), 1},
            {42, kNames[1], 1000.0, QDateTime(QDate(2010, 1, 2), QTime(0, 0)), 0},
            {7, kNames[2], QVariant(), QVariant(), 1},
            {15, kNames[3], 3.25, QDateTime(QDate(2011, 12, 31), QTime(0, 0)), 0},
        };
        // With AUTOINCREMENT, IDs are 1 to 4 in this order, so row 1 is the row with ID 2 that the
        // in-place edit test queries.
        for (const QVariantList &r : rows)
            c->exec(QStringLiteral("INSERT INTO Cust (Num, Name, Summ, Created, Paid) VALUES (:n, :m, :s, :d, :p)"),
                    {{QStringLiteral("n"), r[0]}, {QStringLiteral("m"), r[1]}, {QStringLiteral("s"), r[2]},
                     {QStringLiteral("d"), r[3]}, {QStringLiteral("p"), r[4]}});
        // All four notes get A = 1 and B = 1, so the only thing that tells the rows apart is Note,
        // which is the case the key-less bookmark test needs.
        for (const QString &note : {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г")})
            c->exec(QStringLiteral("INSERT INTO Lnk (A, B, Note) VALUES (1, 1, :n)"), {{QStringLiteral("n"), note}});
    }

    // Pass open = false to add a calculated field or set read-only flags before the data set is
    // opened.
    std::unique_ptr<DataSet> customers(bool open = true)
    {
        auto d = std::make_unique<DataSet>(QStringLiteral("TbCust"));
        d->setConnection(c.get());
        d->setTable(QStringLiteral("Cust"), QStringLiteral("ID"));
        d->setIdentityField(QStringLiteral("ID"));
        d->addField(FieldDef::autoInc(QStringLiteral("ID")));
        // The "00000" format pads to five digits, so Num 42 shows as "00042". The label becomes
        // the column title.
        d->addField(FieldDef::integer(QStringLiteral("Num")).withFormat(QStringLiteral("00000")).withLabel(QStringLiteral("Номер")));
        d->addField(FieldDef::string(QStringLiteral("Name"), 30).withLabel(QStringLiteral("Замовник")));
        // The "0.00" format shows 12.5 as "12,50"; the tests expect a decimal comma.
        d->addField(FieldDef::floating(QStringLiteral("Summ")).withFormat(QStringLiteral("0.00")));
        d->addField(FieldDef::dateTime(QStringLiteral("Created")));
        d->addField(FieldDef::integer(QStringLiteral("Paid")));
        if (open)
            d->open();
        return d;
    }

    // Here setTable is given no key column and no fields are added before open.
    std::unique_ptr<DataSet> links()
    {
        auto d = std::make_unique<DataSet>(QStringLiteral("TbLnk"));
        d->setConnection(c.get());
        d->setTable(QStringLiteral("Lnk"));
        d->open();
        return d;
    }
};

// What the model shows equals what the data set holds, row for row.
void compareWithDataSet(DataSetModel &model, DataSet &d)
{
    // Counts must match first. Each cell is then compared by display text, and fieldAt maps a
    // model column back to its field, because columns can be a reordered subset of the fields.
    QCOMPARE(model.rowCount(), d.viewRowCount());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int col = 0; col < model.columnCount(); ++col)
            QCOMPARE(model.index(r, col).data().toString(), d.viewDisplayText(r, model.fieldAt(col)->index()));
}

void showView(QTableView &view)
{
    // A fixed size keeps all four rows inside the viewport, so visualRect gives points that can be
    // clicked and sampled.
    view.resize(700, 300);
    view.show();
    // Clicks and grabs need the view exposed, because until then the row geometry is not final.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

void clickRow(QTableView &view, int row, Qt::KeyboardModifiers modifiers = {})
{
    // Clicks the centre of the row's cell in column 1. Mouse events go to the viewport, which is
    // the widget that visualRect coordinates refer to.
    const QRect r = view.visualRect(view.model()->index(row, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, r.center());
}

// Types text as keystrokes (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as its own press and release, with Key_unknown and the character as
    // event text, so Cyrillic input reaches the editor as typed text.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QList<int> selectedRows(const QTableView &view)
{
    QList<int> rows;
    for (const QModelIndex &i : view.selectionModel()->selectedRows())
        rows << i.row();
    // Sorted so that comparisons do not depend on the order in which rows were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// Every slot builds its own Fixture and data set, so slots share no state and can run in any
// order.
class DataSetModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row names a field, a data row, the expected display text and whether the cell aligns
    // right. Numbers align right and text and dates align left, including the NULL Summ in row 2,
    // which shows empty text but keeps the numeric alignment.
    void showsDisplayTextsAndAlignment_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::newRow("integer as 00000") << "Num" << 1 << "00042" << true;
        QTest::newRow("float as 0.00") << "Summ" << 0 << "12,50" << true;
        QTest::newRow("no value") << "Summ" << 2 << "" << true;
        // Row 0 was created on 2009-03-05, shown day first with dots.
        QTest::newRow("date") << "Created" << 0 << "05.03.2009" << false;
        QTest::newRow("text") << "Name" << 2 << "Сидоренко" << false;
    }
    void showsDisplayTextsAndAlignment()
    {
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, right);
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        // A negative result would mean the field has no column in the model.
        const int col = model.columnOf(field);
        QVERIFY(col >= 0);
        QCOMPARE(model.index(row, col).data().toString(), text);
        // Only the AlignRight bit is checked, so any vertical alignment bits do not affect the
        // result.
        const auto alignment = model.index(row, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QCOMPARE(bool(alignment & Qt::AlignRight), right);
    }

    void columnsTakeTitlesAndWidths()
    {
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        // Every field by default, titled by its label.
        QCOMPARE(model.columnCount(), d->fieldCount());
        // With no columns set, the Num column's header falls back to the field label given in the
        // fixture.
        QCOMPARE(model.headerData(model.columnOf(QStringLiteral("Num")), Qt::Horizontal).toString(), QStringLiteral("Номер"));

        // The second column gives no title, so it takes the field label. The third shows Num
        // again, which means one field may have two columns. Both have a width of 10, far too
        // narrow for their titles, to test the minimum widths.
        model.setColumns({ds::GridColumn(QStringLiteral("Name"), QStringLiteral("ПІБ"), 180),
                          ds::GridColumn(QStringLiteral("Num"), {}, 10),
                          ds::GridColumn(QStringLiteral("Num"), QStringLiteral("Параметр (від) Параметр (до)"), 10)});
        QTableView view;
        // Widths reach the QTableView only through this binding, so they are checked after it is
        // made.
        ds::DataSetView binding(&view, &model);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ПІБ"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Номер"));
        // Row 1 is the customer with Num 42, and column 1 is now Num, so the cell reads "00042".
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("00042"));
        // Widths were given for a six-pixel digit: a wider font widens them in proportion; a
        // column never hides its own title.
        const double digit = view.fontMetrics().horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
        // With a ten-digit string 72 px wide, digit is 7.2, the factor is 1.2 and the width is
        // int(180 * 1.2 + 0.5) = 216. A font with digits of 6 px or less keeps 180, because the
        // factor never drops below 1.
        QCOMPARE(view.columnWidth(0), int(180 * std::max(1.0, digit / 6.0) + 0.5));
        // Column 1 asked for 10 px but must still be wider than its fallback title.
        QVERIFY(view.columnWidth(1) > view.horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Номер")));
        // The selected row's column titles are drawn bold: a title fits bold, with the header's margins.
        QFont bold = view.horizontalHeader()->font();
        bold.setBold(true);
        const int margin = view.horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view.horizontalHeader());
        // The bold title, plus a header margin on each side, plus 4 px of slack, must fit in the
        // width that was given as 10.
        QVERIFY(view.columnWidth(2) >= QFontMetrics(bold).horizontalAdvance(model.headerData(2, Qt::Horizontal).toString()) + 2 * margin + 4);
        // Columns stay on their fields when the data set is opened again.
        d->close();
        d->open();
        // Column 0 is Name after setColumns, so after reopening row 0 must still show the first
        // customer, not the first field.
        QCOMPARE(model.index(0, 0).data().toString(), kNames[0]);
    }

    // Each row records the model signals one data set operation must emit and the final row count.
    // For example, "append cancel" inserts a row and then removes it, ending at 4, while requery,
    // filter and close give one reset and no row signals.
    void followsDataSetChanges_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("changedRow");   // a row the model must report changed, -1: none
        QTest::addColumn<int>("rows");
        QTest::newRow("append") << "append" << 1 << 0 << 0 << 4 << 5;
        QTest::newRow("append and post") << "append post" << 1 << 0 << 0 << 4 << 5;
        QTest::newRow("append and cancel") << "append cancel" << 1 << 1 << 0 << -1 << 4;
        QTest::newRow("insert before a record") << "insert" << 2 << 1 << 0 << 1 << 5;
        QTest::newRow("edit and post") << "edit post" << 0 << 0 << 0 << 2 << 4;
        QTest::newRow("delete") << "delete" << 0 << 1 << 0 << -1 << 3;
        QTest::newRow("requery") << "requery" << 0 << 0 << 1 << -1 << 4;
        QTest::newRow("filter") << "filter" << 0 << 0 << 1 << -1 << 2;
        QTest::newRow("close") << "close" << 0 << 0 << 1 << -1 << 0;
    }
    void followsDataSetChanges()
    {
        QFETCH(QString, operation);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, resets);
        QFETCH(int, changedRow);
        QFETCH(int, rows);
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        // The tester checks the model's consistency on each signal it emits and fails the test
        // through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        // The field is looked up on every call instead of a pointer being kept across the
        // operation.
        auto name = [&] { return &d->fieldByName(QStringLiteral("Name")); };

        // The data row's operation string picks a lambda. at() throws for an unknown name instead
        // of running nothing.
        const std::map<QString, std::function<void()>> operations = {
            {QStringLiteral("append"), [&] { d->append(); name()->setValue(QStringLiteral("Новий")); }},
            {QStringLiteral("append post"), [&] { d->append(); name()->setValue(QStringLiteral("Новий")); d->post(); }},
            {QStringLiteral("append cancel"), [&] { d->append(); d->cancel(); }},
            {QStringLiteral("insert"), [&] { d->setRecNo(1); d->insert(); name()->setValue(QStringLiteral("Новий")); }},
            {QStringLiteral("edit post"), [&] { d->setRecNo(2); d->edit(); name()->setValue(QStringLiteral("Змінено")); d->post(); }},
            {QStringLiteral("delete"), [&] { d->setRecNo(1); d->remove(); }},
            {QStringLiteral("requery"), [&] { d->requery(); }},
            {QStringLiteral("filter"), [&] { d->setFilterText(QStringLiteral("Paid = 1")); d->setFiltered(true); }},
            {QStringLiteral("close"), [&] { d->close(); }},
        };
        operations.at(operation)();

        QCOMPARE(insertedSpy.count(), inserted);
        QCOMPARE(removedSpy.count(), removed);
        QCOMPARE(resetSpy.count(), resets);
        QCOMPARE(model.rowCount(), rows);
        // A dataChanged signal covers the row when its top-left row is at or above it and its
        // bottom-right row at or below it. Any one such signal is enough.
        if (changedRow >= 0) {
            bool reported = false;
            for (const QList<QVariant> &args : changedSpy)
                reported = reported || (args[0].toModelIndex().row() <= changedRow && args[1].toModelIndex().row() >= changedRow);
            QVERIFY2(reported, "the changed row was not reported");
            QCOMPARE(model.index(changedRow, model.columnOf(QStringLiteral("Name"))).data().toString(),
                     d->viewDisplayText(changedRow, name()->index()));
        }
        compareWithDataSet(model, *d);
        // Inserting at recNo 1 puts the new record at row 1 and pushes the customer that was there
        // down to row 2.
        if (operation == QLatin1String("insert")) {
            // The new record stands where it was inserted, before the current one.
            QVERIFY(d->isInsertRow(1));
            QCOMPARE(model.index(1, model.columnOf(QStringLiteral("Name"))).data().toString(), QStringLiteral("Новий"));
            QCOMPARE(model.index(2, model.columnOf(QStringLiteral("Name"))).data().toString(), kNames[1]);
        }
    }

    void viewAndDataSetMoveTogether()
    {
        Fixture f;
        auto d = f.customers();
        int scrolls = 0;
        // Counts each record move, so the test can tell whether a view change fed back into the
        // data set as a second move.
        d->afterScroll = [&scrolls](DataSet &) { ++scrolls; };
        DataSetModel model(d.get());
        QTableView view;
        ds::DataSetView binding(&view, &model);
        showView(view);
        // After binding, the view's current row starts on the data set's record 0.
        QCOMPARE(view.currentIndex().row(), 0);

        clickRow(view, 2);
        QCOMPARE(d->recNo(), 2);
        QCOMPARE(scrolls, 1);   // one move, no echo from the view
        QCOMPARE(selectedRows(view), QList<int>{2});

        scrolls = 0;
        // The move goes the other way here, from the data set to the view: both the current index
        // and the selection follow.
        d->last();
        QCOMPARE(view.currentIndex().row(), 3);
        QCOMPARE(selectedRows(view), QList<int>{3});
        QCOMPARE(scrolls, 1);
        d->first();
        QCOMPARE(view.currentIndex().row(), 0);

        // Keys move the data set as clicks do.
        QTest::keyClick(view.viewport(), Qt::Key_Down);
        // A Down key from row 0 moves the data set to record 1, just as a click would.
        QCOMPARE(d->recNo(), 1);

        // The row indicator marks the current record and its state.
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        d->edit();
        // While editing, the current row's marker changes to "I", and rows that are not current
        // have no marker.
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());
        d->cancel();
        d->append();
        // The appended record gets row 4, past the four customers, with "*" as its marker.
        QCOMPARE(view.currentIndex().row(), 4);
        QCOMPARE(model.headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));

        // The new record going away takes the view's current row with it; that is no move of
        // the user's: the data set stays where it was.
        scrolls = 0;
        d->cancel();
        QCOMPARE(d->recNo(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(scrolls, 0);
    }

    // Leaving a new record from the grid posts it or, untouched, drops it; the record the user
    // clicked is the one the data set lands on either way.
    void clickingAwayFromNewRecord_data()
    {
        // Each row chooses how the new record is made, whether a name is typed into it, which grid
        // row is clicked, and the customer and record count expected afterwards.
        QTest::addColumn<bool>("insertBefore");  // insert before record 1 instead of appending
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("clickRow");
        QTest::addColumn<QString>("landsOn");
        QTest::addColumn<int>("records");
        QTest::newRow("typed appended record is posted") << false << true << 1 << kNames[1] << 5;
        QTest::newRow("untouched appended record is dropped") << false << false << 1 << kNames[1] << 4;
        // The new record is at row 1, so the click on row 3 hits the customer that was at row 2.
        // The data set lands on kNames[2] whether the new record is then posted or dropped, even
        // though dropping moves that customer back to row 2.
        QTest::newRow("typed inserted record above the click") << true << true << 3 << kNames[2] << 5;
        QTest::newRow("untouched inserted record above the click") << true << false << 3 << kNames[2] << 4;
    }
    void clickingAwayFromNewRecord()
    {
        QFETCH(bool, insertBefore);
        QFETCH(bool, typed);
        QFETCH(int, clickRow);
        QFETCH(QString, landsOn);
        QFETCH(int, records);
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        QTableView view;
        ds::DataSetView binding(&view, &model);
        QStringList errors;
        model.setErrorHandler([&errors](const QString &m) { errors << m; });
        showView(view);
        if (insertBefore) {
            d->setRecNo(1);
            d->insert();
        } else {
            d->append();
        }
        if (typed)
            d->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Новий"));

        ::clickRow(view, clickRow);
        QCOMPARE(errors, QStringList());
        QCOMPARE(d->state(), ds::State::Browse);
        QCOMPARE(d->recordCount(), records);
        // Counting in the database proves the typed record was written and the untouched one never
        // was.
        QCOMPARE(f.c->scalar(QStringLiteral("SELECT COUNT(*) FROM Cust")).toInt(), records);
        QCOMPARE(d->fieldByName(QStringLiteral("Name")).asString(), landsOn);
        QCOMPARE(view.currentIndex().row(), d->recNo());
        compareWithDataSet(model, *d);
    }

    void refusedPostKeepsTheGridOnTheRecord()
    {
        Fixture f;
        auto d = f.customers();
        // Every post is refused with a DataSetError, so leaving the edited row must fail.
        d->beforePost = [](DataSet &) { throw ds::DataSetError(QStringLiteral("Відмовлено")); };
        DataSetModel model(d.get());
        QTableView view;
        ds::DataSetView binding(&view, &model);
        QStringList errors;
        model.setErrorHandler([&errors](const QString &m) { errors << m; });
        showView(view);
        clickRow(view, 1);
        d->edit();
        d->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Змінено"));

        clickRow(view, 3);
        // The refusal reaches the model's error handler and is not thrown out of the click. The
        // data set stays in Edit on record 1 and keeps the typed value.
        QCOMPARE(errors, QStringList{QStringLiteral("Відмовлено")});
        QCOMPARE(d->state(), ds::State::Edit);
        QCOMPARE(d->recNo(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(d->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Змінено"));
    }

    void rowPainterColoursRowsByField()
    {
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        const QColor unpaid(255, 190, 190);
        // The painter throws for the last customer; a painter that fails leaves that row unstyled.
        // Otherwise unpaid rows get the pink background and a bold font.
        model.setRowPainter([unpaid](DataSet &ds, int, ds::RowStyle &style) {
            if (ds[QStringLiteral("Name")].asString() == kNames[3])
                throw ds::DataSetError(QStringLiteral("painter failed"));
            if (ds[QStringLiteral("Paid")].asInteger() == 0) {
                style.background = unpaid;
                QFont bold;
                bold.setBold(true);
                style.font = bold;
            }
        });
        const int num = model.columnOf(QStringLiteral("Num"));
        // Only row 1 is both unpaid and painted without throwing.
        const QList<bool> painted = {false, true, false, false};   // row 3 unpaid, but its painter throws
        for (int r = 0; r < 4; ++r) {
            // Background and font are read through the Num column's roles, the same cell the pixel
            // check samples below.
            QCOMPARE(model.index(r, num).data(Qt::BackgroundRole).value<QColor>() == unpaid, painted[r]);
            QCOMPARE(model.index(r, num).data(Qt::FontRole).value<QFont>().bold(), painted[r]);
        }

        // And the view draws it: the painted row's cell is that colour, the others are not.
        QTableView view;
        ds::DataSetView binding(&view, &model);
        showView(view);
        d->setRecNo(2);   // the selection is painted in its own colour
        const QImage shot = view.viewport()->grab().toImage();
        // Samples one pixel per row from a single grab of the viewport.
        auto colourAt = [&](int row) {
            const QRect cell = view.visualRect(model.index(row, num));
            return shot.pixelColor(cell.left() + 3, cell.center().y());   // numbers stand right
        };
        QCOMPARE(colourAt(1), unpaid);
        QVERIFY(colourAt(0) != unpaid);
        QVERIFY(colourAt(3) != unpaid);
    }

    void failingCalculatedFieldShowsEmpty()
    {
        Fixture f;
        // The data set is built closed, so the calculated field can be added before open.
        auto d = f.customers(false);
        d->addField(FieldDef::string(QStringLiteral("Label"), 40).calculated());
        // The calculation throws for the second customer, so that row's Label stays empty while
        // its other fields still show normally.
        d->onCalcFields = [](DataSet &ds) {
            if (ds[QStringLiteral("Name")].asString() == kNames[1])
                throw ds::DataSetError(QStringLiteral("calc failed"));
            ds[QStringLiteral("Label")].setValue(ds[QStringLiteral("Name")].asString() + QStringLiteral("!"));
        };
        d->open();
        DataSetModel model(d.get());
        const int label = model.columnOf(QStringLiteral("Label"));
        QCOMPARE(model.index(0, label).data().toString(), kNames[0] + QStringLiteral("!"));
        QCOMPARE(model.index(1, label).data().toString(), QString());
        QCOMPARE(model.index(1, model.columnOf(QStringLiteral("Name"))).data().toString(), kNames[1]);
        QTableView view;
        ds::DataSetView binding(&view, &model);
        showView(view);
        // Painting the grid over the failed calculation must still produce an image.
        QVERIFY(!view.grab().isNull());
    }

    void multiSelectGivesBookmarks_data()
    {
        QTest::addColumn<bool>("keyless");
        QTest::addColumn<QString>("textField");
        QTest::newRow("table with a key") << false << "Name";
        // In the link table all rows share A and B, so the bookmarks must still tell apart rows
        // that differ only in Note.
        QTest::newRow("key-less link table") << true << "Note";
    }
    void multiSelectGivesBookmarks()
    {
        QFETCH(bool, keyless);
        QFETCH(QString, textField);
        Fixture f;
        auto d = keyless ? f.links() : f.customers();
        QStringList texts;
        // The expected texts are read from the data set before any model or view touches it.
        for (int r = 0; r < 4; ++r)
            texts << d->viewDisplayText(r, d->fieldByName(textField).index());
        DataSetModel model(d.get());
        QTableView view;
        ds::DataSetView binding(&view, &model);
        binding.setMultiSelect(true);
        showView(view);

        clickRow(view, 3);
        // Control-clicks add rows to the selection made by the plain click on row 3.
        clickRow(view, 0, Qt::ControlModifier);
        clickRow(view, 2, Qt::ControlModifier);
        QCOMPARE(selectedRows(view), QList<int>({0, 2, 3}));
        QCOMPARE(d->recNo(), 2);   // the current record follows the last click

        // One bookmark per selected row. They are checked in row order 0, 2, 3.
        const QList<ds::Bookmark> marks = binding.selectedBookmarks();
        QCOMPARE(marks.size(), 3);
        QStringList found;
        for (const ds::Bookmark &b : marks) {
            // gotoBookmark returning true means the record was found and made current.
            QVERIFY(d->gotoBookmark(b));
            found << d->fieldByName(textField).asString();
        }
        QCOMPARE(found, QStringList({texts[0], texts[2], texts[3]}));
    }

    void editableFlags_data()
    {
        QTest::addColumn<bool>("columnEditable");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("dataSetReadOnly");
        QTest::addColumn<bool>("calculated");
        QTest::addColumn<bool>("editable");
        // Only the first row meets every condition. Each of the other rows turns off exactly one
        // condition, and any one of them makes the cell read-only.
        QTest::newRow("editable column") << true << false << false << false << true;
        QTest::newRow("column not made editable") << false << false << false << false << false;
        QTest::newRow("read-only field") << true << true << false << false << false;
        QTest::newRow("read-only data set") << true << false << true << false << false;
        QTest::newRow("calculated field") << true << false << false << true << false;
    }
    void editableFlags()
    {
        QFETCH(bool, columnEditable);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, dataSetReadOnly);
        QFETCH(bool, calculated);
        QFETCH(bool, editable);
        Fixture f;
        auto d = f.customers(false);
        d->addField(FieldDef::string(QStringLiteral("Label")).calculated());
        d->fieldByName(QStringLiteral("Name")).setReadOnly(fieldReadOnly);
        d->setReadOnly(dataSetReadOnly);
        d->open();
        DataSetModel model(d.get());
        const int col = model.columnOf(calculated ? QStringLiteral("Label") : QStringLiteral("Name"));
        model.setEditable(col, columnEditable);
        const QModelIndex cell = model.index(1, col);
        QCOMPARE(bool(model.flags(cell) & Qt::ItemIsEditable), editable);
        // setData succeeds only on an editable cell. A successful edit moves the data set into
        // Edit, and a refused one leaves it in Browse.
        QCOMPARE(model.setData(cell, QStringLiteral("Змінено")), editable);
        QCOMPARE(d->state(), editable ? ds::State::Edit : ds::State::Browse);
    }

    void inPlaceEditPostsThroughDataSet_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << "Name" << "Коваленко" << QVariant(QStringLiteral("Коваленко"));
        // The text typed with a decimal comma must be stored as the double 12.75.
        QTest::newRow("number with a decimal comma") << "Summ" << "12,75" << QVariant(12.75);
    }
    void inPlaceEditPostsThroughDataSet()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        QStringList errors;
        model.setErrorHandler([&errors](const QString &m) { errors << m; });
        const int col = model.columnOf(field);
        model.setEditable(col, true);
        QTableView view;
        ds::DataSetView binding(&view, &model);
        showView(view);
        // The click makes record 1 current before its cell is opened for editing.
        clickRow(view, 1);

        const QModelIndex cell = model.index(1, col);
        view.setCurrentIndex(cell);
        view.edit(cell);
        // The delegate's editor is a direct child of the viewport.
        QWidget *editor = view.viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(editor);
        // The editor may be a QLineEdit or contain one. Selecting all makes the typed text replace
        // the old value instead of adding to it.
        if (auto *line = editor->findChild<QLineEdit *>())
            line->selectAll();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(d->state(), ds::State::Edit);   // the delegate commits from the event loop
        QCOMPARE(errors, QStringList());
        QCOMPARE(d->fieldByName(field).value(), stored);
        // Record 1 has ID 2. Until it is posted, the table still holds the old value.
        const QString select = QStringLiteral("SELECT %1 FROM Cust WHERE ID = 2").arg(field);
        QVERIFY(f.c->scalar(select) != stored);

        // Leaving the row posts, as any move of the data set does.
        QTest::keyClick(view.viewport(), Qt::Key_Down);
        QCOMPARE(d->recNo(), 2);
        QCOMPARE(d->state(), ds::State::Browse);
        QCOMPARE(f.c->scalar(select), stored);
    }

    void inPlaceEditErrorsGoToTheHandler()
    {
        Fixture f;
        auto d = f.customers();
        DataSetModel model(d.get());
        QStringList errors;
        model.setErrorHandler([&errors](const QString &m) { errors << m; });
        const int col = model.columnOf(QStringLiteral("Num"));
        model.setEditable(col, true);
        // "12x" cannot be read as an integer, so setData refuses it and sends one message to the
        // handler.
        QVERIFY(!model.setData(model.index(0, col), QStringLiteral("12x")));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("не є числом")), qPrintable(errors[0]));
        // The refused text started nothing.
        QCOMPARE(d->state(), ds::State::Browse);
        // Row 0's Num is still 1, its original value.
        QCOMPARE(d->fieldByName(QStringLiteral("Num")).asInteger(), 1);
    }

    void navigatorEnablesByState_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("enabled");
        // Refresh is the only button enabled in every open state. While editing, Post and Cancel
        // replace Edit; while browsing, Edit is on.
        const Nav::Buttons always = Nav::Refresh;
        const Nav::Buttons editing = Nav::Append | Nav::Delete | Nav::Post | Nav::Cancel | always;
        const Nav::Buttons browsing = Nav::Append | Nav::Delete | Nav::Edit | always;
        QTest::newRow("first record") << "first" << int(Nav::Next | Nav::Last | browsing);
        QTest::newRow("middle record") << "middle" << int(Nav::First | Nav::Prior | Nav::Next | Nav::Last | browsing);
        QTest::newRow("last record") << "last" << int(Nav::First | Nav::Prior | browsing);
        QTest::newRow("editing in the middle") << "edit" << int(Nav::First | Nav::Prior | Nav::Next | Nav::Last | editing);
        // The appended row is last, so Next and Last are off while First and Prior are on.
        QTest::newRow("appending") << "append" << int(Nav::First | Nav::Prior | editing);
        QTest::newRow("no records") << "empty" << int(Nav::Append | always);
        // Read-only leaves only navigation and Refresh. First and Prior stay off because the data
        // set is on record 0.
        QTest::newRow("read-only data set") << "readonly" << int(Nav::Next | Nav::Last | always);
        QTest::newRow("closed data set") << "closed" << 0;
    }
    void navigatorEnablesByState()
    {
        QFETCH(QString, situation);
        QFETCH(int, enabled);
        Fixture f;
        auto d = f.customers();
        Nav nav(d.get());
        // The navigator follows the data set's own changes, not only its clicks.
        if (situation == QLatin1String("middle")) {
            d->setRecNo(1);
        } else if (situation == QLatin1String("last")) {
            d->last();
        } else if (situation == QLatin1String("edit")) {
            d->setRecNo(1);
            d->edit();
        } else if (situation == QLatin1String("append")) {
            d->append();
        } else if (situation == QLatin1String("empty")) {
            // No customer has Num 9999, so the filter leaves an open data set with no records.
            d->setFilterText(QStringLiteral("Num = 9999"));
            d->setFiltered(true);
        } else if (situation == QLatin1String("readonly")) {
            d->setReadOnly(true);
            // The data set is requeried after the read-only flag is set.
            d->requery();
        } else if (situation == QLatin1String("closed")) {
            d->close();
        }
        // The whole mask must match first. Then each action's enabled state must match its own
        // bit.
        QCOMPARE(int(nav.enabledButtons()), enabled);
        for (Nav::Button b : {Nav::First, Nav::Prior, Nav::Next, Nav::Last, Nav::Append, Nav::Delete, Nav::Edit,
                              Nav::Post, Nav::Cancel, Nav::Refresh})
            QCOMPARE(nav.action(b)->isEnabled(), bool(enabled & b));
    }

    void navigatorButtonsActOnDataSet()
    {
        Fixture f;
        auto d = f.customers();
        // With Name required, a post of the empty appended record must fail.
        d->fieldByName(QStringLiteral("Name")).setRequired(true);
        Nav nav(d.get());
        QStringList errors;
        nav.setErrorHandler([&errors](const QString &m) { errors << m; });
        QSignalSpy clicked(&nav, &Nav::clicked);

        nav.action(Nav::Next)->trigger();
        QCOMPARE(d->recNo(), 1);
        // Triggering an action also emits clicked once.
        QCOMPARE(clicked.count(), 1);
        nav.action(Nav::Last)->trigger();
        QCOMPARE(d->recNo(), 3);
        // Next turns off once the data set is on the last record.
        QVERIFY(!nav.action(Nav::Next)->isEnabled());

        // A post the data set refuses is reported, not thrown; the new record stays.
        nav.action(Nav::Append)->trigger();
        nav.action(Nav::Post)->trigger();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(d->state(), ds::State::Insert);
        nav.action(Nav::Cancel)->trigger();
        QCOMPARE(d->state(), ds::State::Browse);
        QCOMPARE(d->recordCount(), 4);

        // Delete asks nothing.
        nav.action(Nav::First)->trigger();
        // The first customer is deleted at once. The database count confirms it, and no error is
        // added.
        nav.action(Nav::Delete)->trigger();
        QCOMPARE(d->recordCount(), 3);
        QCOMPARE(f.c->scalar(QStringLiteral("SELECT COUNT(*) FROM Cust WHERE Name = :n"), {{QStringLiteral("n"), kNames[0]}}).toInt(), 0);
        QCOMPARE(errors.size(), 1);
    }

    void navigatorFollowsAnotherDataSet()
    {
        Fixture f;
        auto a = f.customers();
        auto b = std::make_unique<DataSet>(QStringLiteral("TbCust2"));
        b->setConnection(f.c.get());
        // This data set is opened on the same table through the same connection, without the extra
        // field setup, and moves independently of a.
        b->setTable(QStringLiteral("Cust"), QStringLiteral("Name"));
        b->open();
        a->last();
        Nav nav(a.get());
        QVERIFY(!nav.action(Nav::Next)->isEnabled());

        nav.setDataSet(b.get());
        QCOMPARE(nav.dataSet(), b.get());
        QVERIFY(nav.action(Nav::Next)->isEnabled());
        QVERIFY(!nav.action(Nav::Prior)->isEnabled());
        nav.action(Nav::Next)->trigger();
        QCOMPARE(b->recNo(), 1);
        // Triggering Next moved only b; a stays on its last record.
        QCOMPARE(a->recNo(), 3);

        // The data set it left no longer drives it.
        a->first();
        a->edit();
        // Editing a no longer enables Post. Prior is enabled only because b is on record 1.
        QVERIFY(!nav.action(Nav::Post)->isEnabled());
        QVERIFY(nav.action(Nav::Prior)->isEnabled());
        a->cancel();

        // A data set that goes away leaves the navigator disabled, not dangling.
        b.reset();
        // Once b is destroyed, every button is off.
        QCOMPARE(int(nav.enabledButtons()), 0);
        QVERIFY(!nav.action(Nav::Next)->isEnabled());
        // Clicking Next with no data set must return without touching the destroyed b.
        nav.click(Nav::Next);
    }
};

TAVO_TEST(DataSetModelTest)
#include "DataSetModelTest.moc"
