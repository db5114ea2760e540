// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "inputblocker.h"
#include "testmain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace chimlark::test {

using namespace std::chrono_literals;

class InputBlockerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_edit = new QLineEdit(m_window.get());
        m_button = new QPushButton(QStringLiteral("取消"), m_window.get());
        // Moved down so that the button does not cover the edit, which stays at the window's
        // origin.
        m_button->move(0, 40);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Focus is set only once the window is active, so each test starts with the edit ready to
        // take keys.
        m_edit->setFocus();
    }
    void cleanup() { m_window.reset(); }

    // The caller is synchronous: the work is done when the call returns, and its failure is the
    // caller's.
    void returnsAfterTheWorkAndRethrows()
    {
        // Atomic because the work sets it off the test's own flow while the test reads it after
        // the call.
        std::atomic<bool> done = false;
        runInBackground([&] {
            std::this_thread::sleep_for(50ms);
            done = true;
        });
        QVERIFY(done);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runInBackground([] { throw std::runtime_error("disk gone"); }));
    }

    // The window keeps repainting (timers, posted events) while the work runs, and the keys
    // typed meanwhile are lost, not delivered afterwards.
    void windowStaysLiveAndInputIsLost()
    {
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            // Typed at the second tick, about 20 ms into the 200 ms of work, so the keys arrive
            // while input is blocked.
            if (ticks == 2)
                QTest::keyClicks(m_edit, QStringLiteral("abc"));
        });
        timer.start(10);
        runInBackground([] { std::this_thread::sleep_for(200ms); });
        timer.stop();
        // A 10 ms timer could tick about 20 times in 200 ms; asking for 5 leaves room for a slow
        // machine, while a stalled event loop would give none.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // Handles whatever is still queued, so that keys merely held back would show up in the
        // edit before it is compared.
        QCoreApplication::processEvents();
        QCOMPARE(m_edit->text(), QString());
    }

    void allowedWindowStillTakesClicks()
    {
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        std::atomic<bool> stop = false;
        QObject::connect(m_button, &QPushButton::clicked, [&] { stop = true; });
        // Fires from the event loop while runInBackground is waiting: the click goes to the
        // allowed button, the key to the edit, which is not allowed.
        QTimer::singleShot(20, [&] {
            QTest::mouseClick(m_button, Qt::LeftButton);
            QTest::keyClicks(m_edit, QStringLiteral("x"));
        });
        runInBackground(
            [&] {
                // The click ends the work early; without it the loop gives up after 500 waits of
                // 10 ms, about 5 seconds, and the count below fails instead of the test hanging.
                for (int i = 0; i < 500 && !stop; ++i)
                    std::this_thread::sleep_for(10ms);
            },
            m_button);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(m_edit->text(), QString());
    }

private:
    std::unique_ptr<QWidget> m_window;
    // The edit and the button are children of m_window, which deletes them; these pointers are
    // stale after cleanup() until init() sets them again.
    QLineEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace chimlark::test

CHIMLARK_TEST_MAIN(chimlark::test::InputBlockerTest)
#include "inputblockertest.moc"
