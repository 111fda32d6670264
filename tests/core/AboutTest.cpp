/*
 * Tests the start window (TAbout): its start checks, the log it writes, its progress reports, its
 * picture and its unpacking of the report templates. They also test the zip extraction helper, and
 * how the main window picks its caption and templates folder and confirms exit. Most tests build a
 * temporary working folder, make it the process's current folder while FormActivate runs, and then
 * read back the log, the files and the message boxes that a ui::MessageBoxScript records. Tests
 * that touch settings point the registry at a temporary folder and install a test TDM2. They
 * restore both before any comparison, so a failed check leaves no global changed for later tests.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <zip.h>

#include "TestRegistry.h"
#include "core/FAbout.h"
#include "core/FSetup.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "journal/FMain.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SystemInfo.h"
#include "platform/ui/ZipExtract.h"

namespace {

// The engine message; startChecks gives it an Error icon, and the two folder messages below get
// Warning.
const QString kEngineText = QStringLiteral(
    "Увага, модуль BDE не установлено, без якого\nпрограма не буде працювати !\nЗверніться до розробника "
    "support@tavo.local");
const QString kLengthText = QStringLiteral(
    "Увага, довжина шляху до робочої папки більш ніж 100 символів\nПропоную Вам скорегувати найменування "
    "папок або перенести робочу папку в іншу папку !");
const QString kCharsText = QStringLiteral(
    "Увага, найменування папки(ів) має недопустимі символі\nПропоную Вам скорегувати найменування папок "
    "або перенести робочу папку в іншу папку !");
// The template file whose presence in the Reports folder tells activation that the templates
// archive is already unpacked.
const QString kMarker = QStringLiteral("Счёт.frf");

// The start window takes the process's current folder; tests move into their own and back.
class CurrentFolder {
public:
    // QDir::setCurrent can fail for a missing folder, so the result is kept for callers to verify
    // before relying on it.
    explicit CurrentFolder(const QString &path) : m_previous(QDir::currentPath()) { m_ok = QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    bool ok() const { return m_ok; }

private:
    QString m_previous;
    bool m_ok = false;
};

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Builds an archive from in-memory entries. It returns true only when zip_close manages to write
// the file, and ZIP_TRUNCATE replaces any archive already at the path.
bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ZipEntry &e : entries) {
        // With the last argument 0 the source does not take over the buffer. libzip reads it at
        // zip_close, so the entries must still be alive there, which the const reference ensures.
        zip_source_t *source = zip_source_buffer(archive, e.data.constData(), e.data.size(), 0);
        // A source that zip_file_add refuses still belongs to the caller, so it is freed here.
        // zip_discard then drops the archive without writing anything.
        if (!source || zip_file_add(archive, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// A missing file gives an empty list, so the size checks below fail instead of passing by
// accident.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Drops only the one empty element left after the final newline. The log's blank line holds a
    // single space, so it is kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields a fixed text rather than an empty array, so it never matches
    // expected contents, including an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

    // Activates a start window in `folder` with an engine that answers 3040 (or fails).
    static void activate(TAbout &about, const QString &folder, bool engineAnswers = true)
    {
        CurrentFolder here(folder);
        QVERIFY(here.ok());
        // The probe is swapped in before FormActivate so that no real engine is queried. Throwing
        // stands for an engine that does not answer, which the log records as "BDE 0".
        about.engineProbe = [engineAnswers]() -> quint16 {
            if (!engineAnswers)
                throw std::runtime_error("no engine");
            return 3040;
        };
        // The current folder is restored only when `here` goes out of scope, after activation has
        // read it as the working folder.
        about.FormActivate();
    }

private Q_SLOTS:
    void startChecks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("engineAnswered");
        QTest::addColumn<QStringList>("expected");

        // "/home/user/" is 11 characters, so 89 more make exactly 100, which passes, while 90 more
        // make 101, which fails. The limit therefore allows up to 100 characters.
        const QString base = QStringLiteral("/home/user/");
        QTest::newRow("100 characters pass")
            << base + QString(100 - base.size(), QLatin1Char('a')) << true << QStringList();
        QTest::newRow("101 characters fail")
            << base + QString(101 - base.size(), QLatin1Char('a')) << true << QStringList{kLengthText};
        // The length is counted in characters, not bytes: 89 Cyrillic characters give a
        // 100-character path that passes, although it takes 189 bytes in UTF-8.
        QTest::newRow("100 Cyrillic characters pass")
            << base + QString(100 - base.size(), QChar(0x0436)) << true << QStringList();
        // Each of these rows carries one forbidden character, in lower or upper case, and gets
        // only the characters message.
        QTest::newRow("ї") << QStringLiteral("/home/user/Київ") << true << QStringList{kCharsText};
        QTest::newRow("upper-case І") << QStringLiteral("/home/user/ІНВЕНТАР") << true << QStringList{kCharsText};
        QTest::newRow("є") << QStringLiteral("/data/подвоєння") << true << QStringList{kCharsText};
        QTest::newRow("upper-case Є") << QStringLiteral("/data/ЄДРПОУ") << true << QStringList{kCharsText};
        QTest::newRow("upper-case Ї") << QStringLiteral("/data/ЇЖАК") << true << QStringList{kCharsText};
        QTest::newRow("apostrophe") << QStringLiteral("/data/O'Brien") << true << QStringList{kCharsText};
        // Other Cyrillic letters and the Latin i are allowed, so only the listed letters and the
        // apostrophe are refused.
        QTest::newRow("Russian letters pass")
            << QStringLiteral("/home/user/Документы/Объекты ЁЖ эхо") << true << QStringList();
        QTest::newRow("Latin i passes") << QStringLiteral("/home/user/video/Tavo") << true << QStringList();
        QTest::newRow("engine missing") << QStringLiteral("/home/user/tavo") << false << QStringList{kEngineText};
        // 11 plus 120 gives 131 characters. Two failed checks give two messages, and the engine
        // message always comes first.
        QTest::newRow("engine missing and too long: two boxes in order")
            << base + QString(120, QLatin1Char('b')) << false << QStringList{kEngineText, kLengthText};
        // 11 plus "Київ/" (5) plus 100 gives 116 characters, with a forbidden letter. All three
        // messages come, in the order engine, length, characters.
        QTest::newRow("all three in order")
            << base + QStringLiteral("Київ/") + QString(100, QLatin1Char('c')) << false
            << QStringList{kEngineText, kLengthText, kCharsText};
        QTest::newRow("several forbidden characters: one box")
            << QStringLiteral("/data/її'є") << true << QStringList{kCharsText};
    }

    void startChecks()
    {
        QFETCH(QString, folder);
        QFETCH(bool, engineAnswered);
        QFETCH(QStringList, expected);

        const QList<TAbout::StartMessage> messages = TAbout::startChecks(folder, engineAnswered);
        QStringList texts;
        for (const TAbout::StartMessage &m : messages) {
            texts << m.text;
            // Only the engine message is an error; both folder messages are warnings.
            QCOMPARE(m.icon, m.text == kEngineText ? ui::Icon::Error : ui::Icon::Warning);
        }
        QCOMPARE(texts, expected);
    }

    void activationShowsEveryFailedCheckAndStillWritesTheLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString folder = dir.path() + QLatin1Char('/') + QString(50, QLatin1Char('x'));
        // folder.size() is read before the append, so with a base of L characters the result is L
        // + 1 + (120 − L) = 121 characters, always over the limit.
        folder += QLatin1Char('/') + QString(120 - folder.size(), QLatin1Char('y'));
        QVERIFY(QDir().mkpath(folder));

        ui::MessageBoxScript boxes;
        TAbout about;
        activate(about, folder, false);

        // Both boxes are shown during activation rather than stopping at the first. Nothing in the
        // temporary path trips the characters check.
        QCOMPARE(boxes.texts(), (QStringList{kEngineText, kLengthText}));
        QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Error);
        QCOMPARE(boxes.shown().at(1).icon, ui::Icon::Warning);
        QVERIFY(about.StopStart);
        const QStringList log = readLines(folder + QStringLiteral("/tavo.log"));
        QCOMPARE(log.size(), 8);
        // StopStart is set, yet the eight-line header is still written, with the failed engine
        // logged as 0.
        QCOMPARE(log.at(5), QStringLiteral("BDE 0"));
    }

    // Each activation appends an eight-line header: caption, timestamp, system, screen, computer,
    // engine answer, working path, and a line holding one space. Progress reports follow it.
    void logHeaderIsAppendedOnEachStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ui::MessageBoxScript boxes;
        {
            TAbout first;
            activate(first, dir.path());
            QVERIFY(!first.StopStart);
            QVERIFY(first.LogReady);
            QCOMPARE(first.WorkDir, dir.path());
        }
        const QString logPath = dir.filePath(QStringLiteral("tavo.log"));
        QStringList log = readLines(logPath);
        QCOMPARE(log.size(), 8);
        QCOMPARE(log.at(0), QStringLiteral("!Kalmiro 2.0.1.2 LT"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                     .match(log.at(1))
                     .hasMatch(),
                 qPrintable(log.at(1)));
        QCOMPARE(log.at(2), platform::systemLine());
        QCOMPARE(log.at(3), QStringLiteral("Экран ") + platform::screenText());
        // The screen line must contain this particular character, beyond matching
        // platform::screenText().
        QVERIFY(log.at(3).contains(QChar(0x0445)));
        QCOMPARE(log.at(4), QStringLiteral("Компьютер ") + platform::computerName());
        QCOMPARE(log.at(5), QStringLiteral("BDE 3040"));
        QCOMPARE(log.at(6), QStringLiteral("Путь ") + dir.path());
        QCOMPARE(log.at(7), QStringLiteral(" "));

        {
            TAbout second;
            activate(second, dir.path());
            second.ShowProgress(QStringLiteral("dbo.Region"));
        }
        log = readLines(logPath);
        // 8 lines from the first start, 8 from the second header, and 1 from the progress report
        // make 17. "dbo." is dropped from the logged name.
        QCOMPARE(log.size(), 17);
        QCOMPARE(log.at(8), QStringLiteral("!Kalmiro 2.0.1.2 LT"));
        QCOMPARE(log.at(16), QStringLiteral("Region"));
        QVERIFY(boxes.shown().isEmpty());
    }

    void activationRunsOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TAbout about;
        activate(about, dir.path());
        activate(about, dir.path());
        // A second FormActivate on the same window adds no header, so activation runs its work
        // only once.
        QCOMPARE(readLines(dir.filePath(QStringLiteral("tavo.log"))).size(), 8);
    }

    void showProgress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        // A name without a blank is shown after "Открытие таблицы"; a name containing a blank is
        // shown as is. In both cases a leading "dbo." is removed first.
        QTest::newRow("dbo. dropped") << QStringLiteral("dbo.Region") << QStringLiteral("Region")
                                      << QStringLiteral("Открытие таблицы Region");
        QTest::newRow("plain table") << QStringLiteral("TypeUser") << QStringLiteral("TypeUser")
                                     << QStringLiteral("Открытие таблицы TypeUser");
        QTest::newRow("text with a blank")
            << QStringLiteral("Открытие таблиц общего назначения:")
            << QStringLiteral("Открытие таблиц общего назначения:")
            << QStringLiteral("Открытие таблиц общего назначения:");
        QTest::newRow("connection message") << QStringLiteral("Связь MS SQL 2000 базой ZOV")
                                            << QStringLiteral("Связь MS SQL 2000 базой ZOV")
                                            << QStringLiteral("Связь MS SQL 2000 базой ZOV");
        QTest::newRow("dbo. dropped, then a blank") << QStringLiteral("dbo.Agreement Summ")
                                                    << QStringLiteral("Agreement Summ")
                                                    << QStringLiteral("Agreement Summ");
    }

    void showProgress()
    {
        QFETCH(QString, name);
        QFETCH(QString, logged);
        QFETCH(QString, shown);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TAbout about;
        activate(about, dir.path());
        about.ShowProgress(name);
        QCOMPARE(about.LabelLoad->text(), shown);
        QCOMPARE(about.GreedLoad->value(), 1);
        // Index 8 is the first line after the eight-line header, where the progress report lands.
        QCOMPARE(readLines(dir.filePath(QStringLiteral("tavo.log"))).value(8), logged);
    }

    // The gauge goes from 0 towards a maximum of 80, one step per report, and works without any
    // activation.
    void gaugeStopsAtItsBound()
    {
        TAbout about;
        QCOMPARE(about.GreedLoad->value(), 0);
        QCOMPARE(about.GreedLoad->maximum(), 80);
        for (int i = 0; i < 79; ++i)
            about.ShowProgress(QStringLiteral("T%1").arg(i));
        QCOMPARE(about.GreedLoad->value(), 79);
        // 79 plus 11 would reach 90, but the value stops at 80.
        for (int i = 0; i < 11; ++i)
            about.ShowProgress(QStringLiteral("T%1").arg(i));
        QCOMPARE(about.GreedLoad->value(), 80);
    }

    // A folder named like the log makes opening the log for writing fail without relying on file
    // permissions.
    void unwritableLogFailsTheFirstProgressReport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder in the log's place cannot be opened for writing, whoever runs the test.
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("tavo.log"))));
        ui::MessageBoxScript boxes;
        TAbout about;
        activate(about, dir.path());
        QVERIFY(about.LogReady);
        QVERIFY(!about.StopStart);
        QVERIFY(boxes.shown().isEmpty());
        // Activation neither notices the failure nor shows a box; the first progress report is
        // where writing the log fails, and it throws std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, about.ShowProgress(QStringLiteral("dbo.Region")));
    }

    void pictureFromTheWorkingFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TAbout about;
        // 357×329 is the built-in picture; activation replaces it with tavo2.Bmp when the working
        // folder has one.
        QCOMPARE(about.Image1->pixmap().size(), QSize(357, 329));
        QImage own(40, 30, QImage::Format_RGB32);
        own.fill(Qt::red);
        QVERIFY(own.save(dir.filePath(QStringLiteral("tavo2.Bmp")), "BMP"));
        ui::MessageBoxScript boxes;
        activate(about, dir.path());
        QCOMPARE(about.Image1->pixmap().size(), QSize(40, 30));
        QCOMPARE(about.Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(boxes.shown().isEmpty());
    }

    // The archive is prepared so that an unpacked marker would show whether unpacking ran despite
    // the picture error.
    void unreadablePictureShowsAnErrorAndSkipsTheArchive()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile bad(dir.filePath(QStringLiteral("tavo2.Bmp")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture here");
        bad.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Reports")));
        QVERIFY(writeZip(dir.filePath(QStringLiteral("Reports/Reports.zip")), {{kMarker, "invoice"}}));

        ui::MessageBoxScript boxes;
        TAbout about;
        activate(about, dir.path());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Error);
        QVERIFY(!about.StopStart);
        // The marker is absent, so the archive was not unpacked, yet the start was not stopped and
        // the log header was written.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Reports/")) + kMarker));
        QCOMPARE(readLines(dir.filePath(QStringLiteral("tavo.log"))).size(), 8);
    }

    void templatesArchive_data()
    {
        QTest::addColumn<bool>("markerPresent");
        QTest::addColumn<bool>("ownFilePresent");
        QTest::newRow("marker missing: unpacked") << false << false;
        QTest::newRow("marker present: left alone") << true << false;
        QTest::newRow("marker missing, a file of the user's kept") << false << true;
    }

    // The archive is unpacked only when the marker file is missing from Reports. Unpacking creates
    // subfolders and leaves files that already exist untouched.
    void templatesArchive()
    {
        QFETCH(bool, markerPresent);
        QFETCH(bool, ownFilePresent);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString reports = dir.filePath(QStringLiteral("Reports"));
        QVERIFY(QDir().mkdir(reports));
        QVERIFY(writeZip(reports + QStringLiteral("/Reports.zip"),
                         {{kMarker, "invoice"},
                          {QStringLiteral("Акт.fr3"), "act from archive"},
                          {QStringLiteral("Звіти/Реєстр.fr3"), "register"}}));
        if (markerPresent) {
            QFile marker(reports + QLatin1Char('/') + kMarker);
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write("user's invoice");
        }
        if (ownFilePresent) {
            QFile own(reports + QStringLiteral("/Акт.fr3"));
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write("user's act");
        }

        TAbout about;
        activate(about, dir.path());

        if (markerPresent) {
            QCOMPARE(readFile(reports + QLatin1Char('/') + kMarker), QByteArray("user's invoice"));
            // With the marker present, nothing from the archive appears, not even entries the user
            // lacks.
            QVERIFY(!QFile::exists(reports + QStringLiteral("/Акт.fr3")));
            QVERIFY(!QFile::exists(reports + QStringLiteral("/Звіти/Реєстр.fr3")));
        } else {
            QCOMPARE(readFile(reports + QLatin1Char('/') + kMarker), QByteArray("invoice"));
            // An existing file keeps the user's content while the missing ones come from the
            // archive.
            QCOMPARE(readFile(reports + QStringLiteral("/Акт.fr3")),
                     ownFilePresent ? QByteArray("user's act") : QByteArray("act from archive"));
            QCOMPARE(readFile(reports + QStringLiteral("/Звіти/Реєстр.fr3")), QByteArray("register"));
        }
    }

    void extractRefusesEntriesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("parent step") << QStringLiteral("../evil.txt");
        QTest::newRow("parent step inside") << QStringLiteral("sub/../../evil.txt");
        QTest::newRow("backslashes") << QStringLiteral("..\\evil.txt");
        // The placeholder is replaced below with the temporary folder's absolute path.
        QTest::newRow("absolute") << QStringLiteral("<outer>/evil.txt");
        QTest::newRow("drive letter") << QStringLiteral("C:/evil.txt");
        // "link" is a symbolic link inside dest that points to a sibling folder, so the entry
        // would be written outside dest if the link were followed.
        QTest::newRow("through a link") << QStringLiteral("link/evil.txt");
    }

    void extractRefusesEntriesOutsideTheFolder()
    {
        QFETCH(QString, entry);

        QTemporaryDir outer;
        QVERIFY(outer.isValid());
        const QString dest = outer.filePath(QStringLiteral("dest"));
        const QString elsewhere = outer.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(dest));
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(QFile::link(elsewhere, dest + QStringLiteral("/link")));
        entry.replace(QStringLiteral("<outer>"), outer.path());

        const QString archive = outer.filePath(QStringLiteral("a.zip"));
        QVERIFY(writeZip(archive, {{entry, "evil"}, {QStringLiteral("ok.txt"), "fine"}}));
        // The return value counts files extracted: only ok.txt is written, and the escaping entry
        // is skipped without aborting the rest.
        QCOMPARE(platform::extractZip(archive, dest), 1);

        QCOMPARE(readFile(dest + QStringLiteral("/ok.txt")), QByteArray("fine"));
        // Nothing new appears beside dest or inside the link's target.
        QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("a.zip"), QStringLiteral("dest"), QStringLiteral("elsewhere")}));
        QVERIFY(QDir(elsewhere).isEmpty());
        // QDir::System is needed here so that the symbolic link itself is listed.
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 (QStringList{QStringLiteral("link"), QStringLiteral("ok.txt")}));
    }

    void extractSurvivesBadArchives()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString garbage = dir.filePath(QStringLiteral("garbage.zip"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
        file.close();
        // -1 means the archive could not be opened at all, whether it is unreadable or missing.
        QCOMPARE(platform::extractZip(garbage, dir.path()), -1);
        QCOMPARE(platform::extractZip(dir.filePath(QStringLiteral("missing.zip")), dir.path()), -1);

        // A damaged entry leaves no half-written file behind.
        const QString damaged = dir.filePath(QStringLiteral("damaged.zip"));
        const QByteArray content(200000, 'q');
        QVERIFY(writeZip(damaged, {{QStringLiteral("big.txt"), content}}));
        QFile zipFile(damaged);
        QVERIFY(zipFile.open(QIODevice::ReadWrite));
        QByteArray bytes = zipFile.readAll();
        // Adding the length of "big.txt" (7) to where the name starts in the local header gives
        // the first byte after the name, taken as the entry's data.
        const qsizetype dataAt = bytes.indexOf("big.txt") + 7;  // local header name, then data
        // XOR with 0x5a changes up to 50 bytes of the compressed stream. The size bound matters
        // because 200000 repeated bytes compress to very little.
        for (qsizetype i = dataAt + 10; i < dataAt + 60 && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        zipFile.seek(0);
        zipFile.write(bytes);
        zipFile.close();
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(out));
        // 0 means the archive opened but no entry was extracted, and the failed entry's output is
        // removed.
        QCOMPARE(platform::extractZip(damaged, out), 0);
        QVERIFY(!QFile::exists(out + QStringLiteral("/big.txt")));
    }

    void mainWindowCaptionAndTemplatesFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no value") << QString() << QStringLiteral("<work>/Reports");
        QTest::newRow("blank value") << QStringLiteral("   ") << QStringLiteral("<work>/Reports");
        // Surrounding blanks are trimmed and a single trailing slash or backslash is removed. A
        // missing or blank value falls back to Reports under the working folder.
        QTest::newRow("trimmed, one separator dropped")
            << QStringLiteral("  /srv/шаблони\\ ") << QStringLiteral("/srv/шаблони");
        QTest::newRow("trailing slash dropped") << QStringLiteral("/srv/tpl/") << QStringLiteral("/srv/tpl");
    }

    void mainWindowCaptionAndTemplatesFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);

        QTemporaryDir registry;
        QTemporaryDir work;
        QVERIFY(registry.isValid() && work.isValid());
        platform::Registry::setBaseDir(registry.path());
        // A null value leaves the registry without the key, unlike the blank row, which stores
        // spaces.
        if (!stored.isNull())
            QVERIFY(RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                                   QStringLiteral("PathReports"), stored));
        CurrentFolder here(work.path());
        TAbout about;
        TMain window(about);
        // The registry is reset before any QCOMPARE, because a failing comparison returns from the
        // test early.
        platform::Registry::setBaseDir(QString());

        QCOMPARE(window.windowTitle(), QStringLiteral("Kalmiro 2.0.1.2 LT"));
        QCOMPARE(window.WorkDir, work.path());
        QCOMPARE(window.PathReports, QString(expected).replace(QStringLiteral("<work>"), work.path()));
        // Constructing the main window makes it what Main() returns.
        QCOMPARE(Main(), &window);
    }

    void exitConfirmation_data()
    {
        QTest::addColumn<bool>("upgradeSucceeded");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("storedVersion");
        QTest::newRow("upgraded, OK") << true << true << QStringLiteral("2.0.1.2");
        QTest::newRow("upgrade failed, OK") << false << true << QStringLiteral("2.0.1.1");
        QTest::newRow("upgraded, Cancel") << true << false << QStringLiteral("2.0.1.1");
    }

    void exitConfirmation()
    {
        QFETCH(bool, upgradeSucceeded);
        QFETCH(bool, confirmed);
        QFETCH(QString, storedVersion);

        QTemporaryDir registry;
        QVERIFY(registry.isValid());
        platform::Registry::setBaseDir(registry.path());
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        QVERIFY(RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Version"), QStringLiteral("2.0.1.1")));

        // NoStartup builds the data module without its start work, so only UpgradeSucceeded drives
        // the exit path.
        TDM2 dm(TDM2::NoStartup{});
        dm.UpgradeSucceeded = upgradeSucceeded;
        TDM2 *previous = DM2();
        setDM2(&dm);
        TAbout about;
        TMain window(about);
        window.show();

        // The script answers the confirmation box with the row's button.
        ui::MessageBoxScript boxes({confirmed ? ui::Answer::Ok : ui::Answer::Cancel});
        const bool closed = window.close();
        // The global data module and the registry folder are restored before the comparisons, so a
        // failure still leaves them as they were.
        setDM2(previous);
        const QString version = RegReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Version"), {});
        platform::Registry::setBaseDir(QString());

        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Вы уверены, что хотите выйти из программы ?")});
        QCOMPARE(boxes.shown().at(0).buttons, ui::Buttons::OkCancel);
        QCOMPARE(closed, confirmed);
        QCOMPARE(window.isVisible(), !confirmed);
        QCOMPARE(version, storedVersion);
    }

    // A fresh installation started twice over one registry folder, its first exit confirmed in
    // between (which writes the version under the settings' key): both starts show the same
    // settings and number an invoice alike, with the defaults.
    void settingsKeepTheirDefaultsAfterTheFirstExit()
    {
        QTemporaryDir registry;
        QTemporaryDir work;
        QVERIFY(registry.isValid() && work.isValid());
        platform::Registry::setBaseDir(registry.path());
        CurrentFolder here(work.path());
        TDM2 dm(TDM2::NoStartup{});
        dm.UpgradeSucceeded = true;
        TDM2 *previous = DM2();
        setDM2(&dm);
        // What one start shows in "Параметри" and the number its first invoice of 05.03.2009 gets.
        const auto start = [](bool exitAfterwards) {
            TAbout about;
            TMain window(about);
            TSetup setup(window.WorkDir, window.PathReports);
            // NumberingSettings::Current reads from the installed setup, so it is installed only
            // around that call and cleared before the setup object dies.
            setSetup(&setup);
            const TDM1::NumberingSettings numbering = TDM1::NumberingSettings::Current();
            setSetup(nullptr);
            QStringList shown;
            for (const QCheckBox *box : {setup.cbCalcNum, setup.cbFormatScore, setup.cbNumScore, setup.cbAutoLogin})
                shown << (box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
            shown << setup.edUniqueCode->text() << setup.Edit2->text() << setup.Edit1->text()
                  << TDM1::NextDocumentNumber(QString(), QStringLiteral("05.03.2009"), 125, numbering);
            if (exitAfterwards) {
                window.show();
                ui::MessageBoxScript boxes({ui::Answer::Ok});
                // A refused close is recorded in the list, so it shows up as a mismatch instead of
                // passing unnoticed.
                if (!window.close())
                    shown << QStringLiteral("<exit refused>");
            }
            return shown;
        };
        const QStringList first = start(true);
        // Checked between the starts: the confirmed first exit has created the settings key, and
        // the second start must still read the defaults.
        const bool keyWritten = platform::Registry::keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"));
        const QStringList second = start(false);
        setDM2(previous);
        platform::Registry::setBaseDir(QString());

        QVERIFY(keyWritten);
        QCOMPARE(first, (QStringList{QStringLiteral("on"), QStringLiteral("on"), QStringLiteral("on"), QStringLiteral("on"),
                                     QStringLiteral("00"), work.path(), work.path() + QStringLiteral("/Reports"),
                                     QStringLiteral("126/03/00")}));
        QCOMPARE(second, first);
    }
};

// Registers the test class with the test runner.
TAVO_TEST(AboutTest)
#include "AboutTest.moc"
