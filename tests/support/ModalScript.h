#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "ModalDriver.h"

namespace testsupport {

// Acts on the modal windows in turn: each step waits until the window of its name is the top
// modal one, then runs (see ModalDriver: once the window is active, outside the poll's handler).
class ModalScript {
public:
    struct Step {
        QString window;
        std::function<void(QWidget *)> act;
    };
    QList<Step> steps;

    ModalScript()
        : m_driver([this](QWidget *top) -> ModalDriver::Act {
              if (steps.isEmpty() || top->objectName() != steps.first().window)
                  return {};
              return steps.takeFirst().act;
          })
    {
    }
    void add(const QString &window, std::function<void(QWidget *)> act) { steps.append({window, std::move(act)}); }
    // A window waited on with nothing acting on it was closed by the watchdog.
    bool timedOut() const { return m_driver.timedOut(); }

private:
    ModalDriver m_driver;
};

// Clicks and double-clicks the first cell of the window's grid that shows the text, as a user
// picks a row; false when no cell shows it.
inline bool doubleClickRowShowing(QWidget *window, const QString &text)
{
    auto *grid = window->findChild<QTableView *>();
    if (!grid)
        return false;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->index(r, c).data().toString() == text) {
                const QPoint at = grid->visualRect(grid->model()->index(r, c)).center();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                return true;
            }
    return false;
}

}  // namespace testsupport
