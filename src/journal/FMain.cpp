#include "FMain.h"

#include <QCloseEvent>
#include <QDir>
#include <QShowEvent>

#include "core/FAbout.h"
#include "core/ZovFunctions.h"
#include "data/Data2.h"
#include "journal/frxZovLib.h"
#include "platform/ui/MessageBoxes.h"
#include "report/ReportError.h"

namespace {
TMain *g_main = nullptr;
const QString kProgramKey = QStringLiteral("\\SOFTWARE\\Tavo2");
}  // namespace

TMain *Main()
{
    return g_main;
}

TMain::TMain(const TAbout &about, QWidget *parent) : QMainWindow(parent)
{
    if (!g_main)
        g_main = this;
    resize(1024, 700);
    FormCreate(about);
    // Report scripts' Evaluate runs in the report being prepared (or a fresh script of it); a
    // script error gives its text, as the function promises.
    RegisterFrxZovLib().setEvaluator([this](const QString &text) -> QVariant {
        try {
            return frxReport.evaluate(text);
        } catch (const report::ScriptError &e) {
            return e.scriptMessage();
        }
    });
}

TMain::~TMain()
{
    RegisterFrxZovLib().setEvaluator({});
    if (g_main == this)
        g_main = nullptr;
}

QString TMain::caption() const
{
    return QStringLiteral("Kalmiro ") + Version + QLatin1Char(' ') + Edition;
}

void TMain::FormCreate(const TAbout &about)
{
    WorkDir = QDir::currentPath();
    const QString stored = RegReadString(HKEY_LOCAL_MACHINE, kProgramKey, QStringLiteral("PathReports"), {}).trimmed();
    PathReports = stored.isEmpty() ? WorkDir + QStringLiteral("/Reports") : stored;
    if (PathReports.endsWith(QLatin1Char('\\')) || PathReports.endsWith(QLatin1Char('/')))
        PathReports.chop(1);
    Version = about.Version;
    Edition = about.Edition;
    setWindowTitle(caption());
}

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TMain::FormShow()
{
    setWindowTitle(caption());
}

void TMain::closeEvent(QCloseEvent *event)
{
    FormClose(event);
}

void TMain::FormClose(QCloseEvent *event)
{
    if (ui::messageBox(QStringLiteral("Вы уверены, что хотите выйти из программы ?"), ui::Icon::Question,
                       ui::Buttons::OkCancel, {}, this)
        != ui::Answer::Ok) {
        event->ignore();
        return;
    }
    // The stored version moves on only after this run's upgrade succeeded, so that a failed or
    // missing upgrade is tried again at the next start.
    if (DM2() && DM2()->UpgradeSucceeded)
        RegWriteString(HKEY_LOCAL_MACHINE, kProgramKey, QStringLiteral("Version"), Version);
    event->accept();
}
