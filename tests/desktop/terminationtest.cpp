// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The program as installed, ended by the system instead of the user: a logout's SIGTERM, a closed
// terminal's SIGHUP, Ctrl+C's SIGINT, at start-up and during a playback. It must end as its close
// box ends it, at once, its settings saved.
#include "desktopsupport.h"
#include "layout/fontunits.h"
#include "shippedprogram.h"
#include "system/inisettingsstore.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <memory>

#include <csignal>

using namespace chimlark;
using namespace std::chrono_literals;
using chimlark::test::ShippedProgram;
using chimlark::test::SinkMonitor;
using chimlark::test::TestDir;
using chimlark::test::waitUntil;
using chimlark::test::XServer;

namespace {

constexpr unsigned keyReturn = 0xff0d;

const QString Application = QStringLiteral("Chimlark32");
const QString Section = QStringLiteral("StartUp");

//! The first entry of the file list, where the layout puts it in the measured units.
QPoint firstFile(XServer& x, unsigned long window)
{
    QWidget holder;
    Label glyph(QString(), &holder);
    glyph.setAutoSize(true);
    const FontUnits units = MeasureFontUnits(glyph);
    const QRect client = x.clientRect(window).value_or(QRect());
    return client.topLeft() + QPoint(twips::toPixels(14 * units.width),
                                     twips::toPixels(1.5 * units.height + twips::fromPixels(10)));
}

} // namespace

class TerminationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalDuringAPlaybackEndsTheProgram_data();
    void signalDuringAPlaybackEndsTheProgram();
    void signalAsTheWindowAppears_data();
    void signalAsTheWindowAppears();

private:
    IniSettingsStore settings() const { return IniSettingsStore(m_dir->filePath(QStringLiteral("config"))); }

    XServer m_x;
    SinkMonitor m_monitor;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<ShippedProgram> m_program;
};

void TerminationTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_x.isOpen(), "no X server");
}

void TerminationTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_program = std::make_unique<ShippedProgram>(m_x, m_dir->path());
}

void TerminationTest::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

void TerminationTest::signalDuringAPlaybackEndsTheProgram_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM (logout)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

// Two seconds into a minute's sound: the sound stops as Escape stops it, and the program ends as
// its close box ends it, long before the sound would have.
void TerminationTest::signalDuringAPlaybackEndsTheProgram()
{
    QFETCH(int, signalNumber);
    QVERIFY(m_monitor.isOpen());
    m_dir->createWave(QStringLiteral("takes/long.wav"), 60, 440);
    settings().save(Application, Section, QStringLiteral("InitDirectory"),
                    m_dir->filePath(QStringLiteral("takes")));
    QVERIFY(m_program->start());
    const unsigned long window = m_program->waitForMainWindow();
    QVERIFY(window);
    // Idle: over the window's background the pointer is the arrow, not the hourglass.
    m_x.moveTo(m_x.clientRect(window).value_or(QRect()).topLeft() + QPoint(3, 3));
    QVERIFY(waitUntil([&] { return m_x.pointerShape() == QLatin1String("left_ptr"); }, 15s));

    const qint64 from = m_monitor.end();
    m_x.click(firstFile(m_x, window));
    m_x.tap(keyReturn);
    const std::optional<qint64> start = m_monitor.waitForSound(from, 10s);
    QVERIFY2(start, "the sound did not reach the sink");
    const qint64 twoSeconds = 2LL * SinkMonitor::rate * SinkMonitor::channels * 2;
    QVERIFY(waitUntil([&] { return m_monitor.end() >= *start + twoSeconds; }, 10s));
    QVERIFY(m_program->isRunning());

    QCOMPARE(::kill(pid_t(m_program->pid()), signalNumber), 0);

    // Far less than the 58 s the sound has left.
    QCOMPARE(m_program->waitForExit(10s), 0);
    QVERIFY(!settings().read(Application, Section, QStringLiteral("FormLocationTop")).isEmpty());
    QCOMPARE(settings().read(Application, Section, QStringLiteral("InitDirectory")),
             m_dir->filePath(QStringLiteral("takes")));
}

void TerminationTest::signalAsTheWindowAppears_data()
{
    QTest::addColumn<bool>("mapped"); // else as soon as it is made, before it is shown

    QTest::newRow("window made") << false;
    QTest::newRow("window first mapped") << true;
}

// However early the signal comes once there is a window, the program ends as its close box ends
// it, not by the signal, and its settings are saved.
void TerminationTest::signalAsTheWindowAppears()
{
    QFETCH(bool, mapped);
    const QString settingsFile = settings().fileName(Application);
    for (int run = 1; run <= 20; ++run) {
        QFile::remove(settingsFile);
        m_program = std::make_unique<ShippedProgram>(m_x, m_dir->path());
        QVERIFY(m_program->start());
        const qint64 pid = m_program->pid();
        if (mapped) {
            QVERIFY(m_program->waitForWindow(ShippedProgram::MainTitle, 15s));
        } else {
            // Looked for without pause: the window is there a short while before it is shown.
            const auto deadline = std::chrono::steady_clock::now() + 15s;
            bool made = false;
            while (!made && m_program->isRunning() && std::chrono::steady_clock::now() < deadline) {
                const QList<unsigned long> windows = m_x.rootChildren();
                made = std::any_of(windows.begin(), windows.end(),
                                   [&](unsigned long window) { return m_x.processOf(window) == pid; });
            }
            QVERIFY(made);
        }
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        const int status = m_program->waitForExit(10s);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("run %1 ended with status %2").arg(run).arg(status)));
        QVERIFY2(!settings().read(Application, Section, QStringLiteral("FormLocationTop")).isEmpty(),
                 qPrintable(QStringLiteral("run %1 saved no settings").arg(run)));
    }
}

CHIMLARK_TEST_MAIN(TerminationTest)
#include "terminationtest.moc"
