#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QLineEdit;
class TDM1;

// The hand-over of the current invoice's land parcels to the cadastral database "ZOV 5.2": for
// every parcel one parcel record, one owner record linked to it and one registration record
// linked to the owner, appended to that product's existing Paradox tables, with the performer
// and the issuing body added to its look-up tables when missing.
//
// Every record is built first; only then are the five tables written, in one go: an export that
// fails leaves them as they were and says so. The window itself is never shown.
class TExportZov5 : public QDialog {
    Q_OBJECT
public:
    explicit TExportZov5(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;   // the chosen file

    // The export of the current invoice of `dm1` into the tables of `folder` (the name as
    // chosen). Returns the notes on values left out (an empty list: everything went over);
    // throws with a message naming the table when the tables cannot be used or written.
    QStringList Export(TDM1 &dm1, const QString &folder);
    // The menu command's run: the checks, the file dialog, the export, its messages.
    void Button1Click();

    // The five tables with the columns they must hold, as "Name:type" lists (+ auto-increment,
    // I integer, N float, $ money, D date, L logical, M memo, A<n> text of n characters).
    static QList<QPair<QString, QString>> Tables();
};

// The single instance, created on first use by the menu command.
TExportZov5 *ExportZov5();
