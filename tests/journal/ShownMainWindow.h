#pragma once

#include <QTest>

#include "core/FAbout.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "journal/FMain.h"

// The main window as start-up leaves it, shown and active, with the registers read again from
// the tables a test has just filled.
struct ShownMainWindow {
    explicit ShownMainWindow(TDM1 &dm1)
    {
        dm1.QbAgreement->requery();
        dm1.QbPayment->requery();
        dm1.QbTaxBlank->requery();
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }
    TAbout about;
    TMain main{about};
};
