#pragma once

#include <QObject>
#include <QTest>

#include <memory>

#include "ModuleFixture.h"

namespace testsupport {

// The base of a test class whose cases number invoices: the class runs on temporary settings
// holding the numbering defaults, made before its first case and gone after its last.
class NumberingSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }
    void cleanupTestCase() { m_settings.reset(); }

private:
    std::unique_ptr<TempSettings> m_settings;
};

}  // namespace testsupport
