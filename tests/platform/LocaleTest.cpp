#include <QDate>
#include <QLocale>
#include <QTest>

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
};

TAVO_TEST(LocaleTest)
#include "LocaleTest.moc"
