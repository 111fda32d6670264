/*
 * Tests the settings form TSetup, which fills its controls from the settings store when it is
 * created and again when it is shown, saves them with the OK button or LoadSave(2), and refuses
 * some department codes. Before each test, init points platform::Registry at a temporary folder.
 * After each test, cleanup deletes both settings files, the stored-password file and the help
 * folder setting, so each row starts with nothing stored. Message boxes, file dialogs and help
 * calls are caught by script objects while those objects live, so the tests read what would have
 * been shown. The help tests check which topic names resolve to pages, how the help window handles
 * a refused name, and that the shipped pages are valid UTF-8 and listed in the index.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

#include "TestRegistry.h"
#include "WorkDirs.h"
#include "core/FSetup.h"
#include "core/StoredPassword.h"
#include "core/ZovFunctions.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBoxes.h"

namespace {
// The machine-wide key that holds the two folders, the four flags and the department code.
const QString kKey = QStringLiteral("\\SOFTWARE\\Tavo2");
// The per-user key that holds LastUser and Server. The password is never expected here.
const QString kLoginKey = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");
// The full text of the box shown when a department code is refused. departmentCode compares it
// whole. The conversion-error test checks that its one box shows some other text.
const QString kRefused = QStringLiteral("Код отдела для счёта и штрих-кода должен быть меньше 90 !");

// Reads through the same RegReadString the program uses. The fallback is a marker that no value
// written by these tests equals, so a check against a real value cannot pass by accident on a
// failed read.
QString reg(const QString &name)
{
    return RegReadString(HKEY_LOCAL_MACHINE, kKey, name, QStringLiteral("<no key>"));
}

// The same kind of read as reg, but from the per-user login key.
QString regUser(const QString &name)
{
    return RegReadString(HKEY_CURRENT_USER, kLoginKey, name, QStringLiteral("<no key>"));
}

// Returns an empty array when the file cannot be opened. A missing file therefore compares equal
// to a missing file, and scans of it find nothing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class SetupTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_registryDir;
    // Both folders are handed to every form as the main window's defaults. m_pathReports is also
    // where a save leaves the templates folder for the run, which the tests read back. init resets
    // both because a save in one row changes m_pathReports.
    QString m_workDir = QStringLiteral("/srv/tavo");
    QString m_pathReports = QStringLiteral("/srv/tavo/Reports");

    // Creating the form already loads the stored values. Any registry writes a test relies on must
    // come before this call.
    std::unique_ptr<TSetup> makeForm() { return std::make_unique<TSetup>(m_workDir, m_pathReports); }

    // The two folders are always written as /home/u/work and /home/u/rep. Rows expect exactly
    // these in Edit2 and Edit1 whenever the key exists.
    static void writeAll(const QString &loginPrompt, const QString &variant, const QString &format,
                         const QString &split, const QString &code)
    {
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("PathWorkFiles"), QStringLiteral("/home/u/work"));
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("PathReports"), QStringLiteral("/home/u/rep"));
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("LoginPrompt"), loginPrompt);
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("VariantNumber"), variant);
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("FormatScore"), format);
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("SplitNumber"), split);
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("UniqueCode"), code);
    }

private Q_SLOTS:
    // Runs before every data row. Pointing the store at the temporary folder keeps the tests off
    // the user's real settings.
    void init()
    {
        QVERIFY(m_registryDir.isValid());
        platform::Registry::setBaseDir(m_registryDir.path());
        m_workDir = QStringLiteral("/srv/tavo");
        m_pathReports = QStringLiteral("/srv/tavo/Reports");
    }

    // Deletes the files but keeps the temporary folder, which is shared by all rows, so the next
    // row again sees no key at all. The help folder is cleared because it may point into a
    // QTemporaryDir that is already gone.
    void cleanup()
    {
        QFile::remove(StoredPasswordFile());
        ui::setHelpDir(QString());
        QFile::remove(platform::Registry::filePath(HKEY_LOCAL_MACHINE));
        QFile::remove(platform::Registry::filePath(HKEY_CURRENT_USER));
        platform::Registry::setBaseDir(QString());
    }

    // --- loading ----------------------------------------------------------------------------

    void loadsTheControls_data()
    {
        // false leaves the store untouched. true writes either the five values or, with an empty
        // list, one unrelated value.
        QTest::addColumn<bool>("keyExists");
        QTest::addColumn<QStringList>("values");  // LoginPrompt, VariantNumber, FormatScore, SplitNumber, UniqueCode
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QList<bool>>("checks");  // cbAutoLogin, cbCalcNum, cbFormatScore, cbNumScore
        QTest::addColumn<QString>("code");

        // A missing value takes its default, whether or not its key exists: the main window's
        // folders, all four boxes, "00".
        QTest::newRow("no key") << false << QStringList() << QStringLiteral("/srv/tavo")
                                << QStringLiteral("/srv/tavo/Reports") << QList<bool>{true, true, true, true}
                                << QStringLiteral("00");
        // The unrelated value written at the if below creates the key without any of the five
        // values. The expected defaults show that a missing value counts the same as a missing
        // key.
        QTest::newRow("key without values") << true << QStringList() << QStringLiteral("/srv/tavo")
                                            << QStringLiteral("/srv/tavo/Reports")
                                            << QList<bool>{true, true, true, true} << QStringLiteral("00");
        // Values the user cleared stay cleared: nothing is "1", the code stays empty.
        QTest::newRow("cleared") << true << QStringList{QString(), QString(), QString(), QString(), QString()}
                                 << QStringLiteral("/home/u/work") << QStringLiteral("/home/u/rep")
                                 << QList<bool>{false, false, false, false} << QString();
        // Traced: LoginPrompt "1" checks cbAutoLogin, VariantNumber "0" leaves cbCalcNum clear,
        // FormatScore "1" checks cbFormatScore, SplitNumber "0" leaves cbNumScore clear, and "07"
        // is shown as typed, keeping its leading zero.
        QTest::newRow("stored") << true
                                << QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                                               QStringLiteral("0"), QStringLiteral("07")}
                                << QStringLiteral("/home/u/work") << QStringLiteral("/home/u/rep")
                                << QList<bool>{true, false, true, false} << QStringLiteral("07");
        // Only exactly "1" checks a box.
        QTest::newRow("not exactly 1") << true
                                       << QStringList{QStringLiteral(" 1"), QStringLiteral("yes"),
                                                      QStringLiteral("11"), QString(), QStringLiteral("abc")}
                                       << QStringLiteral("/home/u/work") << QStringLiteral("/home/u/rep")
                                       << QList<bool>{false, false, false, false} << QStringLiteral("abc");
    }

    // Edit2 shows the working folder and Edit1 the templates folder. The checks list follows the
    // order given in the column's comment.
    void loadsTheControls()
    {
        QFETCH(bool, keyExists);
        QFETCH(QStringList, values);
        QFETCH(QString, edit2);
        QFETCH(QString, edit1);
        QFETCH(QList<bool>, checks);
        QFETCH(QString, code);

        // The three cases: no key, a key holding only the value Other, or all five values from the
        // row.
        if (keyExists && values.isEmpty())
            RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Other"), QStringLiteral("x"));
        else if (keyExists)
            writeAll(values.at(0), values.at(1), values.at(2), values.at(3), values.at(4));

        auto form = makeForm();  // creation loads
        QCOMPARE(form->Edit2->text(), edit2);
        QCOMPARE(form->Edit1->text(), edit1);
        QCOMPARE(form->cbAutoLogin->isChecked(), checks.at(0));
        QCOMPARE(form->cbCalcNum->isChecked(), checks.at(1));
        QCOMPARE(form->cbFormatScore->isChecked(), checks.at(2));
        QCOMPARE(form->cbNumScore->isChecked(), checks.at(3));
        QCOMPARE(form->edUniqueCode->text(), code);
    }

    // --- saving -----------------------------------------------------------------------------

    void saveAndLoadRoundTrip_data()
    {
        // The same bool goes into all four boxes, so one row checks that "1" is written and read
        // back, and the other checks "0".
        QTest::addColumn<bool>("checked");
        QTest::newRow("boxes checked") << true;
        QTest::newRow("boxes unchecked") << false;
    }

    // Saves through the OK button, then checks the raw stored values, the password file, the
    // folder handed back for the run, and a fresh form's load.
    void saveAndLoadRoundTrip()
    {
        QFETCH(bool, checked);
        // Texts the INI stand-in must keep exactly: blanks, '=', ';', '%', a line break.
        const QString work = QStringLiteral(" /home/юзер/робоча=1;%x ");
        const QString reports = QStringLiteral("/home/юзер/шаблони/");
        // The text every flag is expected to be stored as.
        const QString flagText = checked ? QStringLiteral("1") : QStringLiteral("0");
        {
            auto form = makeForm();
            form->Edit2->setText(work);
            form->Edit1->setText(reports);
            form->cbAutoLogin->setChecked(checked);
            form->cbCalcNum->setChecked(checked);
            form->cbFormatScore->setChecked(checked);
            form->cbNumScore->setChecked(checked);
            form->edUniqueCode->setText(QStringLiteral("05"));
            form->edServer->setText(QStringLiteral("db.office"));
            form->edLogin->setText(QStringLiteral("оператор"));
            form->edPassword->setText(QStringLiteral("Таємне;=пароль"));
            // While this object lives, boxes are recorded instead of shown. An empty list means
            // the save raised neither an error nor the code refusal.
            ui::MessageBoxScript boxes;
            form->BitBtn1->click();
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(form->result(), int(QDialog::Accepted));
        }
        // The form was destroyed at the end of the block, so these reads show that the values
        // reached the store and do not live only in the form.
        QCOMPARE(reg(QStringLiteral("PathWorkFiles")), work);
        QCOMPARE(reg(QStringLiteral("PathReports")), reports);
        QCOMPARE(reg(QStringLiteral("LoginPrompt")), flagText);
        QCOMPARE(reg(QStringLiteral("VariantNumber")), flagText);
        QCOMPARE(reg(QStringLiteral("FormatScore")), flagText);
        QCOMPARE(reg(QStringLiteral("SplitNumber")), flagText);
        QCOMPARE(reg(QStringLiteral("UniqueCode")), QStringLiteral("05"));
        // Both login values are written because server and login are both non-empty.
        // loginValuesOnlyWithServerAndLogin covers the other cases.
        QCOMPARE(regUser(QStringLiteral("LastUser")), QStringLiteral("оператор"));
        QCOMPARE(regUser(QStringLiteral("Server")), QStringLiteral("db.office"));
        // The run's templates folder: without the trailing separator.
        QCOMPARE(m_pathReports, QStringLiteral("/home/юзер/шаблони"));
        // The typed working folder is stored but not handed back: only the templates folder
        // changes for the run.
        QCOMPARE(m_workDir, QStringLiteral("/srv/tavo"));

        // The password went to its own file and into neither settings file.
        QString stored;
        // Returns whether a password is stored at all, and fills stored when it is.
        QVERIFY(ReadStoredPassword(&stored));
        QCOMPARE(stored, QStringLiteral("Таємне;=пароль"));
        QCOMPARE(reg(QStringLiteral("Password")), QString());
        // Scans the raw bytes of both settings files, so the password would be caught under any
        // value name, not only under Password.
        for (RegistryRoot root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            const QByteArray ini = fileBytes(platform::Registry::filePath(root));
            QVERIFY(!ini.isEmpty());
            QVERIFY(!ini.contains(QStringLiteral("Таємне").toUtf8()));
            QVERIFY(!ini.contains("Password"));
        }

        // A new form loads back what was saved.
        auto again = makeForm();
        // The blanks, '=', ';' and '%' in the working folder come back unchanged, and the
        // templates folder keeps its trailing separator as typed.
        QCOMPARE(again->Edit2->text(), work);
        QCOMPARE(again->Edit1->text(), reports);
        QCOMPARE(again->cbAutoLogin->isChecked(), checked);
        QCOMPARE(again->cbCalcNum->isChecked(), checked);
        QCOMPARE(again->cbFormatScore->isChecked(), checked);
        QCOMPARE(again->cbNumScore->isChecked(), checked);
        QCOMPARE(again->edUniqueCode->text(), QStringLiteral("05"));
        // Loading never fills the login boxes.
        QVERIFY(again->edServer->text().isEmpty());
        QVERIFY(again->edLogin->text().isEmpty());
        QVERIFY(again->edPassword->text().isEmpty());
    }

    void loginValuesOnlyWithServerAndLogin_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("written");
        // Rows are written only when both server and login are non-empty. An empty password still
        // counts as written.
        QTest::newRow("both, password") << "srv" << "ivan" << "pw" << true;
        QTest::newRow("both, empty password") << "srv" << "ivan" << "" << true;
        QTest::newRow("no server") << "" << "ivan" << "pw" << false;
        QTest::newRow("no login") << "srv" << "" << "pw" << false;
        QTest::newRow("neither") << "" << "" << "pw" << false;
    }

    // Calls the save step directly, without the OK button or the code check that goes with it.
    void loginValuesOnlyWithServerAndLogin()
    {
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, written);
        // Old login values and an old password are stored first, so a skipped write shows up as
        // the old values being kept.
        RegWriteString(HKEY_CURRENT_USER, kLoginKey, QStringLiteral("LastUser"), QStringLiteral("old-user"));
        RegWriteString(HKEY_CURRENT_USER, kLoginKey, QStringLiteral("Server"), QStringLiteral("old-server"));
        QVERIFY(WriteStoredPassword(QStringLiteral("old-pw")));

        auto form = makeForm();
        form->edServer->setText(server);
        form->edLogin->setText(login);
        form->edPassword->setText(password);
        form->LoadSave(2);

        QCOMPARE(regUser(QStringLiteral("LastUser")), written ? login : QStringLiteral("old-user"));
        QCOMPARE(regUser(QStringLiteral("Server")), written ? server : QStringLiteral("old-server"));
        // An empty password removes the stored one, so the next start asks instead of failing.
        QString stored;
        // Traced: for "both, empty password" expected is empty, so no password may be left stored
        // and old-pw must be gone. For "no server" expected is old-pw, which must still be there.
        const bool isStored = ReadStoredPassword(&stored);
        const QString expected = written ? password : QStringLiteral("old-pw");
        QCOMPARE(isStored, !expected.isEmpty());
        if (isStored)
            QCOMPARE(stored, expected);
        // The rest is saved either way.
        QCOMPARE(reg(QStringLiteral("UniqueCode")), QStringLiteral("00"));
    }

    // A settings file that cannot be written (here: a folder stands in its place) is told once;
    // the rest is still tried.
    void refusedSaveIsTold()
    {
        // A folder at the settings file's path makes every write to that file fail.
        QVERIFY(QDir().mkpath(platform::Registry::filePath(HKEY_LOCAL_MACHINE)));
        auto form = makeForm();
        form->edServer->setText(QStringLiteral("(local)"));
        form->edLogin->setText(QStringLiteral("sa"));
        form->edPassword->setText(QStringLiteral("pw"));
        {
            ui::MessageBoxScript boxes;
            form->LoadSave(2);
            // Exactly one error box, even though several machine-wide values fail to be written.
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Error);
        }
        // The per-user file is still written after the machine-wide file failed.
        QCOMPARE(regUser(QStringLiteral("LastUser")), QStringLiteral("sa"));
        // Removes the blocking folder so the second save can create the file.
        QDir(platform::Registry::filePath(HKEY_LOCAL_MACHINE)).removeRecursively();
        // Saved without a word once the file can be written.
        ui::MessageBoxScript boxes;
        form->LoadSave(2);
        QVERIFY(boxes.shown().isEmpty());
    }

    void templatesFolderOfTheRun_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("forTheRun");
        // Empty input falls back to the main window's templates folder and not to /previous, the
        // value the run had before.
        QTest::newRow("empty") << "" << "/srv/tavo/Reports";
        QTest::newRow("blanks only") << "   " << "/srv/tavo/Reports";
        QTest::newRow("plain") << "/data/rep" << "/data/rep";
        QTest::newRow("trailing separator") << "/data/rep/" << "/data/rep";
        // Blanks are trimmed and the trailing separator is dropped for the run, while the store
        // keeps the text exactly as typed.
        QTest::newRow("blanks around") << "  /data/rep/ " << "/data/rep";
    }

    void templatesFolderOfTheRun()
    {
        QFETCH(QString, typed);
        QFETCH(QString, forTheRun);
        // Any value other than /previous after the save must come from the save itself.
        m_pathReports = QStringLiteral("/previous");
        auto form = makeForm();
        form->Edit1->setText(typed);
        form->LoadSave(2);
        QCOMPARE(m_pathReports, forTheRun);
        QCOMPARE(reg(QStringLiteral("PathReports")), typed);  // stored as typed
    }

    // --- the department code ----------------------------------------------------------------

    void departmentCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("saved");
        // Whole numbers from 0 to 89 are saved, including forms with leading zeros.
        QTest::newRow("0") << "0" << true;
        QTest::newRow("00") << "00" << true;
        QTest::newRow("07") << "07" << true;
        QTest::newRow("89") << "89" << true;
        QTest::newRow("90") << "90" << false;
        QTest::newRow("95") << "95" << false;
        QTest::newRow("1000") << "1000" << false;
        // Negative values are refused as well as values of 90 and more.
        QTest::newRow("-5") << "-5" << false;
        QTest::newRow("-1") << "-1" << false;
        // Fractions are refused whether they are written with '.' or ','.
        QTest::newRow("7.5") << "7.5" << false;
        QTest::newRow("7,5") << "7,5" << false;
        QTest::newRow("0.5") << "0.5" << false;
        // Whole in value but its digits read 90 for the bar code.
        QTest::newRow("9,0") << "9,0" << false;
        // Text that is not a number is saved unchecked. The same goes for an empty code and for
        // blanks around a number, which are stored with the blanks kept.
        QTest::newRow("abc") << "abc" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks around") << " 12 " << true;
    }

    void departmentCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, saved);
        // Both values are seeded so that a refused save shows as both being kept. The second one
        // is also the value cbNumScore changes.
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("UniqueCode"), QStringLiteral("33"));
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("SplitNumber"), QStringLiteral("1"));

        auto form = makeForm();
        form->edUniqueCode->setText(code);
        // A second change made in the same save. It must be stored as "0" or dropped together with
        // the code.
        form->cbNumScore->setChecked(false);
        ui::MessageBoxScript boxes;
        form->BitBtn1->click();

        // The dialog ends Accepted even when the code is refused. Only the stored values tell the
        // two cases apart.
        QCOMPARE(form->result(), int(QDialog::Accepted));
        if (saved) {
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(reg(QStringLiteral("UniqueCode")), code);
            QCOMPARE(reg(QStringLiteral("SplitNumber")), QStringLiteral("0"));
            QCOMPARE(form->edUniqueCode->text(), code);
        } else {
            // Exactly one box, and it shows the refusal text.
            QCOMPARE(boxes.texts(), QStringList{kRefused});
            // Nothing at all is saved, and closing shows the stored values again.
            QCOMPARE(reg(QStringLiteral("UniqueCode")), QStringLiteral("33"));
            QCOMPARE(reg(QStringLiteral("SplitNumber")), QStringLiteral("1"));
            // The edit shows "33" again, not the refused text, which shows that the form reloaded
            // from the store as it closed.
            QCOMPARE(form->edUniqueCode->text(), QStringLiteral("33"));
            QVERIFY(form->cbNumScore->isChecked());
        }
    }

    // "," is not caught by the range check but fails the number conversion. That error is the one
    // box the user sees.
    void departmentCodeThatIsNoNumberButLooksLikeOne()
    {
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("UniqueCode"), QStringLiteral("33"));
        auto form = makeForm();
        form->edUniqueCode->setText(QStringLiteral(","));
        ui::MessageBoxScript boxes;
        form->BitBtn1->click();
        // The conversion error, not the refusal, and nothing saved.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Error);
        // Rules out the refusal, so the one error box must come from the conversion.
        QVERIFY(boxes.texts().at(0) != kRefused);
        QCOMPARE(reg(QStringLiteral("UniqueCode")), QStringLiteral("33"));
        // As with a refusal, the dialog still ends Accepted.
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }

    // --- closing without saving and showing -------------------------------------------------

    void closingWithoutSavingDiscards_data()
    {
        QTest::addColumn<QString>("how");
        // The three ways to close without saving: the cancel button, Esc in a field, and the
        // window's close box.
        QTest::newRow("Відмінити") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }

    void closingWithoutSavingDiscards()
    {
        QFETCH(QString, how);
        writeAll(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12"));
        // A raw snapshot of the file. Any rewrite by a close, even one with the same values, would
        // change it and fail the compare.
        const QByteArray before = fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE));

        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Three edits that would be visible in the store if any of them were saved.
        form->Edit1->setText(QStringLiteral("/elsewhere"));
        form->cbCalcNum->setChecked(false);
        form->edUniqueCode->setText(QStringLiteral("45"));
        if (how == QLatin1String("cancel"))
            form->BitBtn2->click();
        else if (how == QLatin1String("esc"))
            QTest::keyClick(form->edUniqueCode, Qt::Key_Escape);
        else
            form->close();

        // Traced with the values from writeAll: Edit1 goes back to /home/u/rep, cbCalcNum to
        // checked from "1", and the code to "12". The run's templates folder keeps its default.
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE)), before);
        QCOMPARE(form->Edit1->text(), QStringLiteral("/home/u/rep"));
        QVERIFY(form->cbCalcNum->isChecked());
        QCOMPARE(form->edUniqueCode->text(), QStringLiteral("12"));
        QCOMPARE(m_pathReports, QStringLiteral("/srv/tavo/Reports"));
    }

    // Showing reloads the stored values but does not touch the login boxes, which loading never
    // fills.
    void showingReloadsButKeepsTheLoginBoxes()
    {
        auto form = makeForm();
        form->edServer->setText(QStringLiteral("srv"));
        form->edLogin->setText(QStringLiteral("ivan"));
        form->edPassword->setText(QStringLiteral("pw"));
        form->edUniqueCode->setText(QStringLiteral("44"));
        // Another window of the run changed a value meanwhile.
        RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("VariantNumber"), QStringLiteral("0"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The VariantNumber "0" written after creation was picked up when the form was shown.
        QVERIFY(!form->cbCalcNum->isChecked());
        QCOMPARE(form->edUniqueCode->text(), QStringLiteral("00"));  // the key exists now, the value does not
        QCOMPARE(form->edServer->text(), QStringLiteral("srv"));
        QCOMPARE(form->edLogin->text(), QStringLiteral("ivan"));
        QCOMPARE(form->edPassword->text(), QStringLiteral("pw"));
        // The password stays hidden while it is typed and when the form is shown again.
        QCOMPARE(form->edPassword->echoMode(), QLineEdit::Password);
        form->reject();
    }

    // --- browsing for the folders -----------------------------------------------------------

    void browseButtons_data()
    {
        QTest::addColumn<int>("button");  // 1: templates, 2: working folder
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        // Filters are written as a description and a pattern separated by '|'.
        const QString templates = QStringLiteral("Шаблони FastReport 3 (*.fr3)|*.fr3");
        const QString program = QStringLiteral("Програма tavo2 (tavo2)|tavo2");
        // Only the folder of the chosen file goes into the edit: /data/шаблони/Score.fr3 gives
        // /data/шаблони.
        QTest::newRow("templates chosen") << 1 << "/data/шаблони/Score.fr3" << "/data/шаблони"
                                          << "Путь до шаблонів" << templates;
        // With no answer queued the dialog comes back empty, and the edit keeps the value loaded
        // from the store.
        QTest::newRow("templates cancelled") << 1 << "" << "/home/u/rep" << "Путь до шаблонів" << templates;
        QTest::newRow("program chosen") << 2 << "/opt/tavo/tavo2" << "/opt/tavo"
                                        << "Путь до робочої папки" << program;
        QTest::newRow("program cancelled") << 2 << "" << "/home/u/work" << "Путь до робочої папки" << program;
    }

    void browseButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        // Stores known folders, so the cancelled rows can expect exactly what was loaded.
        writeAll(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("00"));
        auto form = makeForm();
        ui::FileDialogScript dialogs;
        if (!answer.isEmpty())
            dialogs.push(answer);
        (button == 1 ? form->SpeedButton1 : form->SpeedButton2)->click();
        // One click opens exactly one dialog, with the caption and filter of the button that was
        // pressed.
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().at(0).caption, caption);
        QCOMPARE(dialogs.requests().at(0).filter, filter);
        QCOMPARE((button == 1 ? form->Edit1 : form->Edit2)->text(), expected);
        // Browsing alone stores nothing.
        QCOMPARE(reg(button == 1 ? QStringLiteral("PathReports") : QStringLiteral("PathWorkFiles")),
                 button == 1 ? QStringLiteral("/home/u/rep") : QStringLiteral("/home/u/work"));
    }

    void tabOrder()
    {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Thirteen entries for twelve Tab presses. The last entry is Edit2 again, which checks
        // that the cycle closes.
        const QList<QWidget *> expected = {form->Edit2,      form->Edit1,     form->cbAutoLogin,
                                           form->edServer,   form->edLogin,   form->edPassword,
                                           form->BitBtn1,    form->BitBtn2,   form->cbNumScore,
                                           form->cbCalcNum,  form->edUniqueCode, form->cbFormatScore,
                                           form->Edit2};
        form->Edit2->setFocus();
        // At each step the expected widget must hold focus before Tab moves focus on.
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            QCOMPARE(QApplication::focusWidget(), expected.at(i));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), expected.last());
        form->reject();
    }

    // --- help -------------------------------------------------------------------------------

    void f1OpensTheFormsTopic()
    {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Records each topic asked for instead of opening a help window.
        ui::HelpScript help;
        form->edUniqueCode->setFocus();
        QTest::keyClick(form->edUniqueCode, Qt::Key_F1);
        // F1 in any field of the form asks for the form's topic, not for a topic of the focused
        // field.
        QCOMPARE(help.topics(), QStringList{QStringLiteral("Setup")});
        form->reject();
    }

    void helpTopicNames_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("page");  // relative to the help folder; empty: refused
        QTest::newRow("plain") << "Setup" << "Setup.html";
        QTest::newRow("letters, digits, - and _") << "Довідка_1-a" << "Довідка_1-a.html";
        // An empty name opens the index page.
        QTest::newRow("empty is the index") << "" << "index.html";
        QTest::newRow("missing page") << "Nowhere" << "";
        // Names with separators, dots or blanks are refused even though the page they would reach
        // exists.
        QTest::newRow("parent folder") << "../secret" << "";
        QTest::newRow("parent folder only") << ".." << "";
        QTest::newRow("sub-folder") << "sub/page" << "";
        QTest::newRow("backslash") << "sub\\page" << "";
        QTest::newRow("absolute") << "/tmp/secret" << "";
        QTest::newRow("dot in name") << "a.b" << "";
        QTest::newRow("blank") << "Set up" << "";
        // A name whose page path is a folder is refused.
        QTest::newRow("folder, not a file") << "Folder" << "";
    }

    void helpTopicNames()
    {
        QFETCH(QString, topic);
        QFETCH(QString, page);
        QTemporaryDir dir;
        const QString help = dir.filePath(QStringLiteral("help"));
        QVERIFY(QDir().mkpath(help + QStringLiteral("/sub")));
        // Folder.html is created as a folder, so the Folder row meets a path that exists but is
        // not a file.
        QVERIFY(QDir().mkpath(help + QStringLiteral("/Folder.html")));
        // Every page a refused name could reach exists, so only the check can refuse it.
        for (const QString &name : {QStringLiteral("help/Setup.html"), QStringLiteral("help/index.html"),
                                    QStringLiteral("help/Довідка_1-a.html"), QStringLiteral("secret.html"),
                                    QStringLiteral("help/sub/page.html"), QStringLiteral("help/a.b.html"),
                                    QStringLiteral("help/sub\\page.html"), QStringLiteral("help/Set up.html")}) {
            // Each page is created with some content, so no refusal can come from a missing file.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<p>page</p>");
        }
        // The topic check and the path are resolved against this folder.
        ui::setHelpDir(help);
        // An accepted name gives the page's absolute path. A refused name gives an empty string.
        QCOMPARE(ui::helpFilePath(topic), page.isEmpty() ? QString() : QDir(help).absoluteFilePath(page));
    }

    void helpWindowShowsThePageOrRefuses()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("help"))));
        const auto write = [&](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The page declares UTF-8, so the Cyrillic body text is expected back unchanged.
        write(QStringLiteral("help/Setup.html"),
              QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>Вікно параметрів</body></html>").toUtf8());
        write(QStringLiteral("help/index.html"), "<html><body>index</body></html>");
        // Lies outside the help folder. Its text must never show up in the help window.
        write(QStringLiteral("secret.html"), "<html><body>SECRET</body></html>");
        ui::setHelpDir(dir.filePath(QStringLiteral("help")));

        QWidget owner;
        owner.show();
        const auto browserText = [&owner]() -> QString {
            // Anything other than exactly one HelpBrowser child of owner counts as a failure,
            // through the marker text.
            const auto browsers = owner.findChildren<QTextBrowser *>(QStringLiteral("HelpBrowser"));
            return browsers.size() == 1 ? browsers.at(0)->toPlainText() : QStringLiteral("<no window>");
        };

        ui::showHelp(QStringLiteral("Setup"), &owner);
        QCOMPARE(browserText(), QStringLiteral("Вікно параметрів"));
        // A refused name shows a not-found notice in the window instead of the page outside the
        // help folder.
        ui::showHelp(QStringLiteral("../secret"), &owner);
        QVERIFY(browserText().startsWith(QStringLiteral("Розділ довідки не знайдено")));
        QVERIFY(!browserText().contains(QStringLiteral("SECRET")));
        // The same window goes back to a page after a refusal.
        ui::showHelp(QStringLiteral("Setup"), &owner);
        QCOMPARE(browserText(), QStringLiteral("Вікно параметрів"));
        // All three calls share one browser window, not a new one per call.
        QCOMPARE(owner.findChildren<QTextBrowser *>(QStringLiteral("HelpBrowser")).size(), 1);
    }

    // Windows name their topic through the program's list of topics: each one has its page.
    void everyTopicHasItsPage()
    {
        // Uses the help folder shipped with the sources, not a temporary one.
        ui::setHelpDir(testsupport::sourceDir() + QStringLiteral("/help"));
        for (const ui::HelpTopic topic : ui::helpTopics()) {
            const QString name = ui::helpTopicName(topic);
            // When the name is empty, the topic's number is printed, because there is no name to
            // print.
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(int(topic))));
            QVERIFY2(!ui::helpFilePath(name).isEmpty(), qPrintable(name));
        }
    }

    void helpPagesAreUtf8AndListedInTheIndex()
    {
        const QDir help(testsupport::sourceDir() + QStringLiteral("/help"));
        const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        const QRegularExpression charset(QStringLiteral("<meta\\s+charset=\"utf-8\"\\s*/?>"),
                                         QRegularExpression::CaseInsensitiveOption);
        QString index;
        for (const QString &page : pages) {
            // A fresh decoder for each page, so an error in one page cannot carry over into the
            // check of the next.
            QStringDecoder decoder(QStringConverter::Utf8);
            const QString text = decoder.decode(fileBytes(help.filePath(page)));
            QVERIFY2(!decoder.hasError(), qPrintable(page));
            // Every page must declare UTF-8 with a meta charset tag. Case and blanks inside the
            // tag may vary.
            QVERIFY2(charset.match(text).hasMatch(), qPrintable(page));
            // Each file's base name must itself pass the topic check, or the page could never be
            // opened.
            QVERIFY2(ui::isValidHelpTopic(QFileInfo(page).completeBaseName()), qPrintable(page));
            if (page == QLatin1String("index.html"))
                index = text;
        }
        // Every page other than the index must be linked from the index by an exact href to its
        // file name.
        for (const QString &page : pages)
            if (page != QLatin1String("index.html"))
                QVERIFY2(index.contains(QStringLiteral("href=\"%1\"").arg(page)), qPrintable(page));
    }
};

TAVO_TEST(SetupTest)
#include "SetupTest.moc"
