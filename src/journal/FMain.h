#pragma once

#include <QMainWindow>
#include <QString>

#include "report/Report.h"

class TAbout;

// The main window of the register. For now it carries the members other windows read, its
// caption and the confirmed exit; the registers come with the journal.
class TMain : public QMainWindow {
    Q_OBJECT
public:
    // Version and edition are copied from the start window.
    explicit TMain(const TAbout &about, QWidget *parent = nullptr);
    ~TMain() override;

    QString WorkDir;
    // The report-templates folder, without a trailing separator.
    QString PathReports;
    QString Version;
    QString Edition;
    // The one report component every print command and report script uses.
    report::Report frxReport;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const TAbout &about);
    void FormShow();
    void FormClose(QCloseEvent *event);
    QString caption() const;
};

// The single instance (null until created).
TMain *Main();
