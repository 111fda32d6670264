#include "FGreed.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/WindowPlacement.h"

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 108;
constexpr int kDrawEveryMs = 50;

bool isEscape(const QEvent *event)
{
    return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

}  // namespace

TGreedGauge::TGreedGauge(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
}

void TGreedGauge::setProgress(int progress)
{
    m_progress = std::clamp(progress, minimum(), maximum());
    if (m_progress == minimum() || m_progress == maximum() || !m_drawn.isValid() || m_drawn.elapsed() >= kDrawEveryMs)
        showProgress();
}

void TGreedGauge::showProgress()
{
    m_drawn.start();
    setValue(m_progress);
}

void TGreedGauge::showRows(int rows)
{
    setMaximum(std::max(1, rows));
    setFormat(QStringLiteral("%v з %m"));
    setProgress(0);
}

void TGreedGauge::restart()
{
    setFormat(QStringLiteral("%p%"));
    setProgress(0);
}

QString TGreedGauge::text() const
{
    // The progress reached, not the one last drawn, so that what is read never lags.
    const qint64 steps = qint64(maximum()) - minimum();
    const int percent = steps > 0 ? int((qint64(m_progress) - minimum()) * 100 / steps) : 100;
    QString shown = format();
    shown.replace(QLatin1String("%p"), QString::number(percent));
    shown.replace(QLatin1String("%v"), QString::number(m_progress));
    shown.replace(QLatin1String("%m"), QString::number(maximum()));
    return shown;
}

TGreed::TGreed(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Рух процесу"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // While long work runs its loop pumps events: the work's data modules must not be reached by
    // a second command half-way, so every other window refuses input while this one shows. The
    // window's own Esc and close box, and every window's repaint, still get through.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kClientWidth, kClientHeight);

    PBar = new TGreedGauge(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PSubBar = new TGreedGauge(this);
    PSubBar->setObjectName(QStringLiteral("PSubBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PBar);
    layout->addWidget(PSubBar);
    btStop = new QPushButton(QStringLiteral("Зупинити"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    // The loop stops after the record in progress, when it next looks.
    connect(btStop, &QPushButton::clicked, this, &TGreed::aExitExecute);
    layout->addWidget(btStop, 0, Qt::AlignRight);

    aExit = new QAction(this);
    aExit->setObjectName(QStringLiteral("aExit"));
    aExit->setShortcut(QKeySequence(Qt::Key_Escape));
    aExit->setShortcutContext(Qt::WindowShortcut);
    connect(aExit, &QAction::triggered, this, &TGreed::aExitExecute);
    addAction(aExit);
}

TGreed::~TGreed()
{
    if (m_watchingKeys && qApp)
        qApp->removeEventFilter(this);
}

void TGreed::FormShow()
{
    PBar->restart();
    PSubBar->restart();
    m_escapeHeld = false;
}

void TGreed::aExitExecute()
{
    close();
}

bool TGreed::stopRequested()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !isVisible() || m_escapeHeld;
}

void TGreed::showEvent(QShowEvent *event)
{
    // A restore from the task bar is no new showing: the run goes on with its gauges.
    if (event->spontaneous()) {
        QWidget::showEvent(event);
        return;
    }
    FormShow();
    ui::centreOnScreen(this);
    // Esc counts wherever the user holds it, not only in this window: the loop runs while the
    // user may be working in another window of the program.
    if (!m_watchingKeys && qApp) {
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    QWidget::showEvent(event);
}

void TGreed::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous() && m_watchingKeys && qApp) {
        qApp->removeEventFilter(this);
        m_watchingKeys = false;
    }
    QWidget::hideEvent(event);
}

bool TGreed::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (isEscape(event))
            m_escapeHeld = true;
        break;
    case QEvent::KeyRelease:
        // Auto-repeat sends releases between the repeated presses while the key stays down.
        if (isEscape(event) && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            m_escapeHeld = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TGreed *Greed()
{
    static QPointer<TGreed> instance;
    if (!instance) {
        instance = new TGreed;
        // Owned by the application: freed with it, before the widgets' system goes away.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return instance;
}
