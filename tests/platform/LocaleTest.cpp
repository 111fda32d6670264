#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>
#include <QXmlStreamReader>

#include "AppLocale.h"
#include "TestRegistry.h"

class LocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localeGivesDecimalCommaAndDayFirstDates()
    {
        // Every "system format" text of the program relies on this.
        QCOMPARE(QLocale().toString(12.5, 'f', 2), QStringLiteral("12,50"));
        QCOMPARE(QLocale().toString(QDate(2009, 3, 5), QStringLiteral("dd.MM.yyyy")),
                 QStringLiteral("05.03.2009"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    }

    // Qt's own dialogs and the XML reader's errors (a broken template) speak Ukrainian once the
    // system's translations are installed (the setup script installs them).
    void qtSpeaksUkrainian()
    {
        QVERIFY(platform::installQtTranslations());
        QCOMPARE_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        QCOMPARE_NE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
        QXmlStreamReader broken(QByteArrayLiteral("<report><page>"));
        while (!broken.atEnd())
            broken.readNext();
        QVERIFY(broken.hasError());
        QVERIFY2(!broken.errorString().contains(QStringLiteral("Premature")), qPrintable(broken.errorString()));
    }
};

TAVO_TEST(LocaleTest)
#include "LocaleTest.moc"
