#pragma once

#include <QMainWindow>

#include <memory>

#include "attach/CatalogAttach.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;

namespace db {
class Connection;
}

// The attach tool's one window: puts a catalog in service as "ZOV" and runs free SQL against a
// database of the server, showing a query's rows.
class TAttachMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TAttachMain(QWidget *parent = nullptr);
    ~TAttachMain() override;

    QComboBox *cbSQLServers = nullptr;   // "Сервер"
    QComboBox *ComboBox1 = nullptr;      // "База данных": of the free-SQL commands only
    QLineEdit *Edit1 = nullptr;          // "Файл": the chosen catalog file or dump
    QLineEdit *Edit2 = nullptr;          // "Имя": login
    QLineEdit *Edit3 = nullptr;          // "Пароль"
    QToolButton *SpeedButton1 = nullptr; // choose a file and attach it
    QPlainTextEdit *Memo1 = nullptr;     // "SQL запрос"
    QToolButton *SpeedButton2 = nullptr; // execute
    QToolButton *SpeedButton3 = nullptr; // open as a query
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // Puts the catalog of `path` in service under the catalog name `name` ("ZOV"); shows what
    // went wrong and answers false when it did not happen.
    bool AttachDatabase(const QString &name, const QString &path);

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

private:
    CatalogAttach::Login login() const;
    // Closes the connection and opens it again on the database of "База данных"; false (with
    // the error shown) when it does not open.
    bool reconnect();
    void runSql(bool showRows);

    std::unique_ptr<db::Connection> m_connection;
    QStandardItemModel *m_rows = nullptr;
};
