/*
 * Builds the attach tool's window in code and wires its three buttons. SpeedButton1 picks a
 * catalog file or a dump, with a filter chosen by whether the server is embedded. It then passes
 * the path to AttachDatabase, which drops the free-SQL connection, runs CatalogAttach::attach
 * under a progress dialog and resets the register's stored version. SpeedButton2 and SpeedButton3
 * both go through runSql, which reconnects on each click to the database typed in "База данных".
 * It then either executes the text or loads the result rows into the grid's model. Errors from any
 * step are shown in a message box.
 */
#include "TAttachMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "ui/PasswordEcho.h"

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    // Creates a flat (auto-raise) button owned by parent, with a standard icon from the parent's
    // style and a tooltip.
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    return button;
}

QString cellText(const QVariant &value)
{
    // NULL values show as empty cells, the same as empty strings.
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

TAttachMain::TAttachMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TAttachMain"));
    setWindowTitle(QStringLiteral("Attach for ZOV6 [Подключить базу данных]"));
    resize(418, 384);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    cbSQLServers = new QComboBox(central);
    cbSQLServers->setObjectName(QStringLiteral("cbSQLServers"));
    // Editable so any host can be typed; the preselected "(local)" selects the embedded engine.
    cbSQLServers->setEditable(true);
    cbSQLServers->addItem(QStringLiteral("(local)"));
    cbSQLServers->setCurrentText(QStringLiteral("(local)"));
    cbSQLServers->setToolTip(QStringLiteral("(local) — вбудована база даних; інше — сервер PostgreSQL (host або host:port)"));
    ComboBox1 = new QComboBox(central);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Only the free-SQL commands read this name; attaching always passes "ZOV".
    ComboBox1->addItems({QStringLiteral("master"), QStringLiteral("ZOV")});
    ComboBox1->setCurrentText(QStringLiteral("ZOV"));

    auto *fileFrame = new QFrame(central);
    fileFrame->setFrameShape(QFrame::StyledPanel);
    fileFrame->setFrameShadow(QFrame::Sunken);
    auto *fileRow = new QHBoxLayout(fileFrame);
    fileRow->setContentsMargins(2, 0, 0, 0);
    Edit1 = new QLineEdit(fileFrame);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFrame(false);
    // Read-only: the path is filled in only by the file dialog in SpeedButton1Click.
    Edit1->setReadOnly(true);
    fileRow->addWidget(Edit1, 1);
    SpeedButton1 = toolButton(fileFrame, "SpeedButton1", QStyle::SP_DialogOpenButton, QStringLiteral("Выбор базы данных"));
    fileRow->addWidget(SpeedButton1);

    // The login name starts as "sa"; the user may overwrite it.
    Edit2 = new QLineEdit(QStringLiteral("sa"), central);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // The password is asked every time, like the register's login asks it; it is never stored
    // and never shown.
    Edit3 = new QLineEdit(central);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    ui::showStarsFor(Edit3);

    int row = 0;
    // addRow puts the label in column 0 and the field in column 1, then advances row, so the order
    // of the calls below is the order on screen.
    auto addRow = [&](const QString &label, QWidget *field) {
        form->addWidget(new QLabel(label, central), row, 0);
        form->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Сервер"), cbSQLServers);
    addRow(QStringLiteral("База данных"), ComboBox1);
    addRow(QStringLiteral("Файл"), fileFrame);
    addRow(QStringLiteral("Имя"), Edit2);
    addRow(QStringLiteral("Пароль"), Edit3);
    // Only the field column stretches when the window is resized.
    form->setColumnStretch(1, 1);
    layout->addLayout(form);

    auto *sqlRow = new QHBoxLayout;
    sqlRow->addWidget(new QLabel(QStringLiteral("SQL запрос"), central));
    sqlRow->addStretch(1);
    SpeedButton2 = toolButton(central, "SpeedButton2", QStyle::SP_MediaPlay, QStringLiteral("Выполнить SQL запрос"));
    SpeedButton3 = toolButton(central, "SpeedButton3", QStyle::SP_FileDialogContentsView, QStringLiteral("Открыть базу данных"));
    sqlRow->addWidget(SpeedButton2);
    sqlRow->addWidget(SpeedButton3);
    layout->addLayout(sqlRow);
    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Capped height, so the result grid keeps the stretch space below it.
    Memo1->setMaximumHeight(90);
    layout->addWidget(Memo1);

    // The window owns the model; each row-showing query clears and refills it.
    m_rows = new QStandardItemModel(this);
    DBGrid1 = new QTableView(central);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_rows);
    // Cells are for display only; nothing is written back to the database.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are one text line high plus four pixels.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    layout->addWidget(DBGrid1, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TAttachMain::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TAttachMain::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TAttachMain::SpeedButton3Click);
}

// Defined here, where db::Connection is a complete type, so the unique_ptr member can destroy it.
TAttachMain::~TAttachMain() = default;

CatalogAttach::Login TAttachMain::login() const
{
    // Read fresh from the fields on each call; the server is passed untrimmed, and CatalogAttach
    // trims it.
    return {cbSQLServers->currentText(), Edit2->text(), Edit3->text()};
}

void TAttachMain::SpeedButton1Click()
{
    // The filter follows the server as typed right now: the embedded engine offers catalog files,
    // any other server offers dumps.
    const bool embedded = db::SqlDialect::isEmbeddedServer(cbSQLServers->currentText().trimmed());
    const QString filter = embedded ? QStringLiteral("База даних ZOV (*.sqlite *.db)|*.sqlite;*.db|Усі файли (*)|*")
                                    : QStringLiteral("Копія бази даних PostgreSQL (*.dump *.backup *.sql)|*.dump;*.backup;*.sql|Усі файли (*)|*");
    const QString path = ui::getOpenFileName(this, QStringLiteral("Выбор базы данных"), filter, {}, QStringLiteral("."));
    // Cancelling the dialog leaves the file field and the catalog untouched.
    if (path.isEmpty())
        return;
    Edit1->setText(path);
    AttachDatabase(QStringLiteral("ZOV"), Edit1->text());
}

bool TAttachMain::AttachDatabase(const QString &name, const QString &path)
{
    // The free-SQL connection may be the catalog itself: it goes first, as the attach reconnects
    // on its own.
    m_connection.reset();
    StatusBar1->clearMessage();

    // An empty cancel text gives no cancel button, and the range 0..0 gives a busy indicator; with
    // a 500 ms minimum duration, a quick attach shows no dialog.
    QProgressDialog progress(QStringLiteral("Підключення бази даних %1 ...").arg(name), QString(), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString note;
    try {
        // The pump processes events during a long restore so the progress dialog can appear and
        // repaint.
        note = CatalogAttach::attach(login(), path, [] { QCoreApplication::processEvents(); });
    } catch (...) {
        progress.close();
        ui::showCurrentException(this);
        return false;
    }
    progress.close();
    // Reached only after a successful attach; a failed mark is just a warning, and the attach
    // itself stands.
    if (!CatalogAttach::markCatalogChanged())
        ui::messageBox(QStringLiteral("Отсутствуют права для изменения информации в системном реестре !"),
                       ui::Icon::Warning, ui::Buttons::Ok, {}, this);
    ui::messageBox(QStringLiteral("База данных ZOV успешно присоеденена из файла ") + path, ui::Icon::Information,
                   ui::Buttons::Ok, {}, this);
    // The note says where the previous catalog is kept; an empty note leaves the bar blank, as it
    // was cleared above.
    StatusBar1->showMessage(note);
    return true;
}

bool TAttachMain::reconnect()
{
    // The old connection is dropped first, so a failed open leaves no connection at all.
    m_connection.reset();
    try {
        auto connection = std::make_unique<db::Connection>();
        connection->open(CatalogAttach::sqlParams(login(), ComboBox1->currentText()));
        // Stored only after open has succeeded.
        m_connection = std::move(connection);
        return true;
    } catch (...) {
        ui::showCurrentException(this);
        return false;
    }
}

void TAttachMain::SpeedButton2Click()
{
    runSql(false);
}

void TAttachMain::SpeedButton3Click()
{
    runSql(true);
}

void TAttachMain::runSql(bool showRows)
{
    // Each run reconnects, so changes to the server, login or database take effect on the next
    // click.
    if (!reconnect())
        return;
    StatusBar1->clearMessage();
    const QString text = Memo1->toPlainText();
    try {
        // Blank text throws into the same catch and is shown like any SQL error.
        if (text.trimmed().isEmpty())
            throw db::DbError(QStringLiteral("Порожній SQL запит"));
        if (showRows) {
            // Cleared before the query runs, so a failing query leaves an empty grid.
            m_rows->clear();
            QSqlQuery query = m_connection->exec(text);
            const QSqlRecord record = query.record();
            QStringList headers;
            for (int i = 0; i < record.count(); ++i)
                headers << record.fieldName(i);
            m_rows->setColumnCount(int(headers.size()));
            m_rows->setHorizontalHeaderLabels(headers);
            // Each row takes the record's column count, so every row matches the headers.
            while (query.next()) {
                QList<QStandardItem *> items;
                for (int i = 0; i < record.count(); ++i)
                    items << new QStandardItem(cellText(query.value(i)));
                m_rows->appendRow(items);
            }
            DBGrid1->resizeColumnsToContents();
        } else {
            // A script of several statements runs as one transaction: all of it or none.
            const QStringList statements = m_connection->dialect().splitScript(text);
            // The split is used only to count statements; the whole text goes either to execScript
            // or to exec.
            if (statements.size() > 1)
                m_connection->execScript(text);
            else
                m_connection->exec(text);
        }
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    // Reached only when no error box was shown.
    StatusBar1->showMessage(QStringLiteral("SQL запрос успешно выполнен !"));
}
