/*
 * Implements the register's start-up splash window. The constructor lays out a fixed, frameless,
 * centred window with a picture, a status line and a gauge. FormActivate runs once and does the
 * start-up work in order. It sets the version fields and working folder, probes the embedded
 * engine, shows one box per failed start check and sets StopStart if any was shown. It then opens
 * the log and writes its header, replaces the picture from the folder and unpacks the report
 * templates there when present. ShowProgress is then called per loading step: it logs the step,
 * shows it and advances the gauge, throwing when the log cannot be written.
 */
#include "FAbout.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QProgressBar>
#include <QScreen>

#include <stdexcept>

#include "db/dialect/EngineCheck.h"
#include "platform/ui/SystemInfo.h"
#include "platform/ui/ZipExtract.h"

namespace {

// The picture sits inside the panel's 2-pixel sunken border: 361 − 2×2 = 357 wide and 333 − 2×2 =
// 329 high.
constexpr int kClientWidth = 361;
constexpr int kClientHeight = 333;
constexpr int kPictureWidth = 357;
constexpr int kPictureHeight = 329;
// ShowProgress adds one step per call and stops at 80, so any further calls leave the gauge full.
constexpr int kGaugeMax = 80;
// A working-folder path longer than this many characters gives a start warning.
constexpr int kMaxFolderLength = 100;

const QColor kLabelColour(80, 171, 61);
const QColor kGaugeBackground(184, 233, 173);
const QColor kGaugeBar(118, 201, 101);

// The start picture when the working folder has none of its own: a survey plan of a few
// parcels with their boundary marks.
QPixmap builtInPicture()
{
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(246, 251, 244));
    sky.setColorAt(1.0, QColor(214, 238, 206));
    p.fillRect(pixmap.rect(), sky);

    // The plan area gets a 20-pixel grid; the lines start 20 pixels in from the left and top edges
    // and stop before the right and bottom ones.
    const QRectF plan(18, 78, 321, 196);
    p.fillRect(plan, QColor(252, 253, 250));
    p.setPen(QPen(QColor(222, 236, 216), 1));
    for (qreal x = plan.left() + 20; x < plan.right(); x += 20)
        p.drawLine(QPointF(x, plan.top()), QPointF(x, plan.bottom()));
    for (qreal y = plan.top() + 20; y < plan.bottom(); y += 20)
        p.drawLine(QPointF(plan.left(), y), QPointF(plan.right(), y));

    // Neighbouring parcels share corner points, so their common boundaries coincide exactly.
    const QList<QPolygonF> parcels = {
        QPolygonF({{40, 100}, {150, 92}, {162, 176}, {52, 188}}),
        QPolygonF({{150, 92}, {262, 104}, {250, 170}, {162, 176}}),
        QPolygonF({{52, 188}, {162, 176}, {170, 258}, {60, 262}}),
        QPolygonF({{162, 176}, {250, 170}, {316, 196}, {300, 256}, {170, 258}}),
    };
    const QList<QColor> fills = {QColor(233, 246, 228), QColor(221, 241, 214), QColor(240, 248, 236),
                                 QColor(212, 236, 204)};
    // fills has one colour per parcel; the index relies on both lists holding four entries.
    for (int i = 0; i < parcels.size(); ++i) {
        p.setBrush(fills.at(i));
        p.setPen(QPen(QColor(86, 150, 72), 1.6));
        p.drawPolygon(parcels.at(i));
    }
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(200, 60, 50), 1.4));
    // Every corner gets a mark, so a shared corner is drawn once for each parcel that touches it.
    for (const QPolygonF &parcel : parcels)
        for (const QPointF &mark : parcel)
            p.drawEllipse(mark, 3.0, 3.0);

    // North arrow
    QPainterPath arrow;
    arrow.moveTo(318, 88);
    arrow.lineTo(324, 108);
    arrow.lineTo(318, 103);
    arrow.lineTo(312, 108);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 110, 52));
    p.drawPath(arrow);
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.setPen(QColor(60, 110, 52));
    p.drawText(QRectF(308, 108, 20, 12), Qt::AlignCenter, QStringLiteral("N"));

    p.setPen(QPen(QColor(150, 190, 140), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plan);

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(52, 120, 44));
    p.drawText(QRectF(18, 14, 240, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kalmiro"));
    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(13);
    p.setFont(subtitle);
    p.setPen(QColor(70, 100, 64));
    p.drawText(QRectF(20, 52, 240, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Реєстр замовників"));
    p.drawText(QRectF(220, 24, 119, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("2.0.1.2 LT"));
    return pixmap;
}

QString currentFolder()
{
    // The working folder is the process's current directory at the time FormActivate runs.
    return QDir::currentPath();
}

}  // namespace

TAbout::TAbout(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // The probe is a replaceable function; GetBdeVersion calls it, and FormActivate treats any
    // throw from it as the engine being absent.
    engineProbe = [] { return db::embeddedEngineVersion(); };

    setFixedSize(kClientWidth, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAutoFillBackground(true);
    // Silver background: with auto-fill on, the panel paints its palette's Window colour.
    QPalette silver = Panel1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    Panel1->setPalette(silver);

    Image1 = new QLabel(Panel1);
    Image1->setGeometry(2, 2, kPictureWidth, kPictureHeight);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The built-in picture is shown first; loadPicture may replace it later.
    Image1->setPixmap(builtInPicture());

    LabelLoad = new QLabel(Panel1);
    LabelLoad->setGeometry(8, 296, 345, 14);
    QFont labelFont;
    // Families are tried in order, for systems that lack the first ones.
    labelFont.setFamilies({QStringLiteral("Arial Cyr"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    labelFont.setPointSize(8);
    LabelLoad->setFont(labelFont);
    QPalette labelPalette = LabelLoad->palette();
    labelPalette.setColor(QPalette::WindowText, kLabelColour);
    LabelLoad->setPalette(labelPalette);

    GreedLoad = new QProgressBar(Panel1);
    GreedLoad->setGeometry(8, 312, 345, 5);
    GreedLoad->setRange(0, kGaugeMax);
    GreedLoad->setValue(0);
    GreedLoad->setTextVisible(false);
    GreedLoad->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                            "QProgressBar::chunk { background: %2; }")
                                 .arg(kGaugeBackground.name(), kGaugeBar.name()));

    // Centres the window on the primary screen's available area; with no screen, it keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

TAbout::~TAbout()
{
    // Releases the log file when the splash is destroyed.
    LogFile.close();
}

QString TAbout::ReadComputerName() const
{
    return platform::computerName();
}

quint16 TAbout::GetBdeVersion() const
{
    // Returns whatever the probe answers; any exception passes to the caller.
    return engineProbe();
}

QList<TAbout::StartMessage> TAbout::startChecks(const QString &workDir, bool engineAnswered)
{
    // Uses only its arguments and shows nothing; each entry is one box to show, and an empty list
    // lets the start go on.
    QList<StartMessage> out;
    if (!engineAnswered)
        out.append({ui::Icon::Error,
                    QStringLiteral("Увага, модуль BDE не установлено, без якого\nпрограма не буде працювати !\n"
                                   "Зверніться до розробника ")
                        + QLatin1String(kDeveloperContact)});
    // Length is counted in QString characters: a 101-character path warns, a 100-character one
    // does not.
    if (workDir.size() > kMaxFolderLength)
        out.append({ui::Icon::Warning,
                    QStringLiteral("Увага, довжина шляху до робочої папки більш ніж 100 символів\n"
                                   "Пропоную Вам скорегувати найменування папок або перенести робочу "
                                   "папку в іншу папку !")});
    // Upper-case forms count too: the folder is compared in lower case.
    const QString folder = workDir.toLower();
    static const QString forbidden[] = {QStringLiteral("і"), QStringLiteral("ї"), QStringLiteral("є"),
                                        QStringLiteral("'")};
    // At most one warning for these characters: the loop ends at the first one found.
    for (const QString &c : forbidden) {
        if (folder.contains(c.toLower())) {
            out.append({ui::Icon::Warning,
                        QStringLiteral("Увага, найменування папки(ів) має недопустимі символі\n"
                                       "Пропоную Вам скорегувати найменування папок або перенести "
                                       "робочу папку в іншу папку !")});
            break;
        }
    }
    return out;
}

void TAbout::FormActivate()
{
    // The guard makes repeat activations do nothing, so the checks, boxes and log header happen
    // only once.
    if (m_activated)
        return;
    m_activated = true;

    // LogReady stays false until the header's date line is written, so ShowProgress logs nothing
    // before that.
    LogReady = false;
    StopStart = false;
    Version = QStringLiteral("2.0.1.2");
    Edition = QStringLiteral("LT");
    LabelLoad->clear();
    WorkDir = currentFolder();

    // When the probe throws, zero is logged as the engine version.
    quint16 engineVersion = 0;
    bool engineAnswered = true;
    try {
        engineVersion = GetBdeVersion();
    } catch (...) {
        engineAnswered = false;
    }
    // Every check runs and shows its own box, one after another.
    for (const StartMessage &message : startChecks(WorkDir, engineAnswered)) {
        ui::messageBox(message.text, message.icon, ui::Buttons::Ok, {}, this);
        // Any box shown, warning or error, stops the start; the remaining checks still run and the
        // log is still written.
        StopStart = true;
    }

    writeLogHeader(engineVersion);
    // Templates are unpacked only when the folder's picture is absent or was read successfully; an
    // unreadable picture skips them.
    if (loadPicture())
        unpackTemplates();
}

bool TAbout::writeLogLine(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // True only when the file is open, every byte was written and the flush succeeded; a closed
    // file writes nothing.
    return LogFile.isOpen() && LogFile.write(bytes) == bytes.size() && LogFile.flush();
}

void TAbout::writeLogHeader(quint16 engineVersion)
{
    // A log that cannot be written loses its header silently; the first progress report then
    // fails and ends the start-up.
    const QString path = WorkDir + QStringLiteral("/tavo.log");
    // QFile takes a new file name only while closed, hence the close first.
    LogFile.close();
    LogFile.setFileName(path);
    // Append mode keeps earlier runs' lines, so each start adds another header.
    LogFile.open(QIODevice::WriteOnly | QIODevice::Append);

    const QDateTime now = QDateTime::currentDateTime();
    writeLogLine(QStringLiteral("!Kalmiro ") + Version + QLatin1Char(' ') + Edition);
    writeLogLine(QLocale().toString(now, QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // Set after the first two lines; from here on, each ShowProgress line is written and checked.
    LogReady = true;
    writeLogLine(platform::systemLine());
    writeLogLine(QStringLiteral("Экран ") + platform::screenText());
    writeLogLine(QStringLiteral("Компьютер ") + ReadComputerName());
    writeLogLine(QStringLiteral("BDE ") + QString::number(engineVersion));
    writeLogLine(QStringLiteral("Путь ") + WorkDir);
    writeLogLine(QStringLiteral(" "));
}

bool TAbout::loadPicture()
{
    const QString path = WorkDir + QStringLiteral("/tavo2.Bmp");
    // With no picture file, the built-in picture stays and the answer is success.
    if (!QFileInfo::exists(path))
        return true;
    QImageReader reader(path);
    const QImage image = reader.read();
    // An unreadable picture shows the reader's error and answers false.
    if (image.isNull()) {
        ui::showError(QStringLiteral("Не вдалося прочитати малюнок \"%1\": %2").arg(path, reader.errorString()), this);
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    return true;
}

void TAbout::unpackTemplates()
{
    const QString folder = WorkDir + QStringLiteral("/Reports");
    const QString archive = folder + QStringLiteral("/Reports.zip");
    // The marker is the only test: while it is missing every start unpacks again, keeping the
    // files that are already there.
    if (QFileInfo::exists(archive) && !QFileInfo::exists(folder + QStringLiteral("/Счёт.frf"))) {
        QString error;
        // Any error text is shown with the archive's native path; start-up goes on either way.
        platform::extractZip(archive, folder, &error);
        if (!error.isEmpty())
            ui::showError(QStringLiteral("Шаблони звітів з архіву \"%1\" розпаковано не повністю: %2")
                              .arg(QDir::toNativeSeparators(archive), error),
                          this);
    }
}

void TAbout::ShowProgress(const QString &Name)
{
    QString text = Name;
    // Drops a "dbo." prefix: "dbo.People" becomes "People".
    if (text.startsWith(QLatin1String("dbo.")))
        text.remove(0, 4);
    // Once the header is written, a failed log write throws std::runtime_error naming the log
    // file.
    if (LogReady && !writeLogLine(text))
        throw std::runtime_error(
            QStringLiteral("Помилка введення-виведення: файл \"%1\" не відкрито для запису")
                .arg(LogFile.fileName())
                .toStdString());
    // A name without spaces is taken as a table: "People" shows as "Открытие таблицы People",
    // while text containing a space is shown as is.
    if (!text.contains(QLatin1Char(' ')))
        text.prepend(QStringLiteral("Открытие таблицы "));
    LabelLoad->setText(text);
    // The gauge advances only up to its maximum.
    if (GreedLoad->value() < GreedLoad->maximum())
        GreedLoad->setValue(GreedLoad->value() + 1);
    // The message loop is not running yet: paint now.
    LabelLoad->repaint();
    GreedLoad->repaint();
}
