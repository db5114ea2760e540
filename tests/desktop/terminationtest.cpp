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
#include "widgets/fonts.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <memory>

#include <csignal>

#include <sys/resource.h>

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

//! The command button of the main window, left to right from 0: コピー, 削除, 改名, 終了, ﾍﾙﾌﾟ.
QPoint commandButton(XServer& x, unsigned long window, int button)
{
    QWidget holder;
    Label glyph(QString(), &holder);
    glyph.setAutoSize(true);
    const FontUnits units = MeasureFontUnits(glyph);
    const double credits = twips::fromPixels(QFontMetrics(controlFont()).height());
    const double outerHeight = twips::fromPixels(x.outerRect(window).value_or(QRect()).height());
    // The buttons stand 0.5 H above the credits, 2 H high; the credits end 2 H above the bottom.
    const double rowTop = outerHeight - 2 * units.height - credits - 0.5 * units.height - 2 * units.height;
    const double width = (32 * units.width - 3 * units.width) / 5;
    const double left = units.width + button * (width + 0.5 * units.width) + width / 2;
    return x.clientRect(window).value_or(QRect()).topLeft() +
           QPoint(twips::toPixels(left), twips::toPixels(rowTop + units.height));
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
    void lowLimitsNeverHang_data();
    void lowLimitsNeverHang();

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

void TerminationTest::lowLimitsNeverHang_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<qulonglong>("limit");

    QTest::newRow("19 descriptors") << int(RLIMIT_NOFILE) << qulonglong(19);
    QTest::newRow("160 MB of address space") << int(RLIMIT_AS) << qulonglong(160) * 1024 * 1024;
    QTest::newRow("192 MB of address space") << int(RLIMIT_AS) << qulonglong(192) * 1024 * 1024;
    QTest::newRow("224 MB of address space") << int(RLIMIT_AS) << qulonglong(224) * 1024 * 1024;
    // Enough to start, not for every thread that would be started ahead.
    QTest::newRow("300 MB of address space") << int(RLIMIT_AS) << qulonglong(300) * 1024 * 1024;
    QTest::newRow("400 MB of address space") << int(RLIMIT_AS) << qulonglong(400) * 1024 * 1024;
    QTest::newRow("600 MB of address space") << int(RLIMIT_AS) << qulonglong(600) * 1024 * 1024;
}

// What the program cannot have it says it lacks, and ends or carries on; it never waits for ever.
// Carrying on, it copies (or tells why it cannot), and ends at a SIGTERM as its close box ends it.
void TerminationTest::lowLimitsNeverHang()
{
    QFETCH(int, resource);
    QFETCH(qulonglong, limit);
    m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    const QString destination = m_dir->createDirectory(QStringLiteral("keep"));
    settings().saveAll(Application, Section,
                       {{QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes"))},
                        {QStringLiteral("CopyDirectory"), destination}});
    m_program->limitResource(resource, limit);
    QVERIFY(m_program->start());

    const unsigned long window = m_program->waitForMainWindow(20s);
    if (window == 0) {
        // Ended by itself, neither crashed nor killed, saying why.
        QVERIFY2(!m_program->isRunning(), "no window, and the program did not end");
        const int status = m_program->waitForExit(1s);
        const QByteArray error = m_program->standardError();
        QVERIFY2(status == 1 && error.startsWith("chimlark32: "),
                 qPrintable(QStringLiteral("status %1: %2").arg(status).arg(QString::fromLocal8Bit(error))));
        return;
    }
    m_x.moveTo(m_x.clientRect(window).value_or(QRect()).topLeft() + QPoint(3, 3));
    QVERIFY(waitUntil([&] { return m_x.pointerShape() == QLatin1String("left_ptr"); }, 15s));
    m_x.click(commandButton(m_x, window, 0));
    // Copied, or a box telling why not, answered as a user answers it.
    unsigned long box = 0;
    QVERIFY(waitUntil(
        [&] {
            if (QFile::exists(destination + QStringLiteral("/a.wav")))
                return true;
            for (unsigned long other : m_x.managedWindows()) {
                if (other != window && m_x.processOf(other) == m_program->pid() && m_x.isViewable(other))
                    box = other;
            }
            return box != 0;
        },
        20s));
    if (box != 0) {
        QVERIFY(m_program->waitForFocus(box));
        m_x.tap(keyReturn);
        QVERIFY(m_program->waitUntilGone(box));
    }
    // A play, heard or not: the window takes input again.
    QVERIFY(m_program->waitForFocus(window));
    m_x.click(firstFile(m_x, window));
    m_x.tap(keyReturn);
    m_x.moveTo(m_x.clientRect(window).value_or(QRect()).topLeft() + QPoint(3, 3));
    QVERIFY(waitUntil(
        [&] { return m_x.pointerShape() == QLatin1String("left_ptr") || !m_program->isRunning(); }, 15s));
    QVERIFY2(m_program->isRunning(), "the program ended during the play");
    QCOMPARE(::kill(pid_t(m_program->pid()), SIGTERM), 0);
    QCOMPARE(m_program->waitForExit(20s), 0);
}

CHIMLARK_TEST_MAIN(TerminationTest)
#include "terminationtest.moc"
