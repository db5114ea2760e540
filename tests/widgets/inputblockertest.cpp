// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/inputblocker.h"
#include "testmain.h"
#include "widgets/backgroundwork.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace chimlark::test {

using namespace std::chrono_literals;

namespace {

//! Keys as the platform gives them: to the window, which hands them to its focus widget.
void typeInto(QWindow* window, const char* text)
{
    for (; *text != '\0'; ++text)
        QTest::keyClick(window, *text);
}

} // namespace

class InputBlockerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_edit = new QLineEdit(m_window.get());
        m_button = new QPushButton(QStringLiteral("取消"), m_window.get());
        m_button->move(0, 40);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_edit->setFocus();
    }
    void cleanup() { m_window.reset(); }

    // The caller is synchronous: the work is done when the call returns, and its failure is the
    // caller's.
    void returnsAfterTheWorkAndRethrows()
    {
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
        std::atomic<int> ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 2)
                QTest::keyClicks(m_edit, QStringLiteral("abc"));
        });
        timer.start(10);
        // The work ends only once the window has ticked five times while it ran; the time limit
        // only keeps a window that never ticks from hanging the test.
        bool tickedDuringWork = false;
        runInBackground([&] {
            const auto limit = std::chrono::steady_clock::now() + 30s;
            while (ticks < 5 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(1ms);
            tickedDuringWork = ticks >= 5;
        });
        timer.stop();
        QVERIFY2(tickedDuringWork, qPrintable(QString::number(ticks)));
        QCoreApplication::processEvents();
        QCOMPARE(m_edit->text(), QString());
    }

    void allowedWindowStillTakesClicks()
    {
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        std::atomic<bool> stop = false;
        QObject::connect(m_button, &QPushButton::clicked, [&] { stop = true; });
        QTimer::singleShot(20, [&] {
            QTest::mouseClick(m_button, Qt::LeftButton);
            QTest::keyClicks(m_edit, QStringLiteral("x"));
        });
        runInBackground(
            [&] {
                for (int i = 0; i < 500 && !stop; ++i)
                    std::this_thread::sleep_for(10ms);
            },
            m_button);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(m_edit->text(), QString());
    }

    // Real input reaches a window's QWindow before any widget: the window that stays usable gets
    // it that way too (its button, Escape, its access key, its close box), and the other window
    // does not.
    void allowedDialogTakesInputThroughItsWindow_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("click on Cancel") << QStringLiteral("click");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("access key") << QStringLiteral("alt+c");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void allowedDialogTakesInputThroughItsWindow()
    {
        QFETCH(QString, input);
        QDialog dialog(m_window.get());
        auto* cancel = new QPushButton(QStringLiteral("取消(&Cancel)"), &dialog);
        cancel->setAutoDefault(false);
        cancel->move(10, 10);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        std::atomic<bool> stop = false;
        int rejected = 0;
        QObject::connect(&dialog, &QDialog::rejected, [&] {
            ++rejected;
            stop = true;
        });
        QSignalSpy otherClicked(m_button, &QPushButton::clicked);

        QTimer::singleShot(20, [&] {
            dialog.show();
            dialog.activateWindow();
        });
        QTimer::singleShot(120, [&] {
            // The other window first: all of it is lost.
            QWindow* other = m_window->windowHandle();
            typeInto(other, "abc");
            QTest::mouseClick(other, Qt::LeftButton, {},
                              m_button->mapTo(m_window.get(), m_button->rect().center()));
            QWindow* window = dialog.windowHandle();
            QVERIFY(window != nullptr);
            if (input == QStringLiteral("click")) {
                QTest::mouseClick(window, Qt::LeftButton, {}, cancel->geometry().center());
            } else if (input == QStringLiteral("escape")) {
                QTest::keyClick(window, Qt::Key_Escape);
            } else if (input == QStringLiteral("alt+c")) {
                QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
            } else {
                QCloseEvent close;
                QGuiApplication::sendEvent(window, &close);
            }
        });
        runInBackground(
            [&] {
                for (int i = 0; i < 300 && !stop; ++i)
                    std::this_thread::sleep_for(10ms);
            },
            &dialog);
        QCOMPARE(rejected, 1);
        QCOMPARE(otherClicked.count(), 0);
        QCOMPARE(m_edit->text(), QString());
    }

    // Playback's blocker, allowing no window: Escape given to the window as the platform gives it
    // stops the sound once, and the rest of the typing is lost.
    void escapeThroughTheWindowStopsPlayback()
    {
        int escapes = 0;
        {
            InputBlocker blocker([&] { ++escapes; });
            QWindow* window = m_window->windowHandle();
            typeInto(window, "ab");
            QTest::keyClick(window, Qt::Key_Escape);
            QTest::mouseClick(window, Qt::LeftButton, {},
                              m_button->mapTo(m_window.get(), m_button->rect().center()));
            QCoreApplication::processEvents();
        }
        QCOMPARE(escapes, 1);
        QCOMPARE(m_edit->text(), QString());
    }

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace chimlark::test

CHIMLARK_TEST_MAIN(chimlark::test::InputBlockerTest)
#include "inputblockertest.moc"
