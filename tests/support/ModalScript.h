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

namespace testsupport {

// Acts on the modal windows in turn: each step waits until the window of its name is the top
// modal one, then runs (outside the timer's handler, as a step may open another window).
class ModalScript : public QObject {
public:
    struct Step {
        QString window;
        std::function<void(QWidget *)> act;
    };
    QList<Step> steps;
    bool timedOut = false;

    ModalScript()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    void add(const QString &window, std::function<void(QWidget *)> act) { steps.append({window, std::move(act)}); }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (++m_ticks > 4000) {   // 20 s: a window the script does not expect is waiting
            timedOut = true;
            if (modal)
                static_cast<QDialog *>(modal)->done(QDialog::Rejected);
            return;
        }
        if (m_pending || !modal || steps.isEmpty() || modal->objectName() != steps.first().window)
            return;
        m_pending = true;
        const Step step = steps.takeFirst();
        QTimer::singleShot(0, this, [this, step, modal] {
            m_pending = false;
            step.act(modal);
        });
    }

    QTimer m_timer;
    int m_ticks = 0;
    bool m_pending = false;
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
