// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The program on a Wayland desktop, run by scripts/with-desktop.sh and scripts/with-weston.sh: an X
// server (XWayland stands for it) and a Wayland compositor side by side. Where both are there it
// runs on X11, which lets it stand where it was saved; on Wayland alone the compositor places it
// and the saved position must survive the run. The accessibility bus (scripts/with-atspi.sh) ends
// the program through its exit button.
#include "desktopsupport.h"
#include "testdir.h"
#include "testmain.h"

#include <QProcess>
#include <QSettings>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace chimlark::test;

namespace {

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

//! The program under test: CHIMLARK_TEST_PROGRAM where set (an older build, say), else the one built.
QString program()
{
    const QString chosen = qEnvironmentVariable("CHIMLARK_TEST_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(CHIMLARK_PROGRAM) : chosen;
}

//! The top-level X window of a process, from the window manager's client list; 0 when none.
xcb_window_t clientWindowOf(qint64 pid)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    auto atom = [connection](const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_window_t found = 0;
    const Reply<xcb_get_property_reply_t> clients(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (clients) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
        const int count = xcb_get_property_value_length(clients.get()) / int(sizeof(xcb_window_t));
        for (int i = 0; i < count && !found; ++i) {
            const Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1),
                nullptr));
            if (owner && xcb_get_property_value_length(owner.get()) == 4 &&
                *static_cast<const quint32*>(xcb_get_property_value(owner.get())) == quint32(pid))
                found = windows[i];
        }
    }
    xcb_disconnect(connection);
    return found;
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waylandAloneLeavesTheSavedPosition();
    void xWaylandIsChosenBesideWayland();

private:
    //! Starts the program on the saved settings, with DISPLAY kept or removed.
    void start(bool withDisplay, bool traceWayland);
    //! Ends it as a desktop logout does, which saves the settings, and reads them back.
    void endAndReadPosition(QString& top, QString& left);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<QProcess> m_program;
};

void WaylandTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("no Wayland compositor (run under scripts/with-weston.sh)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server (run under scripts/with-desktop.sh)");
    if (qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QSKIP("no accessibility bus (run under scripts/with-atspi.sh)");
}

void WaylandTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_dir->createWave(QStringLiteral("music/a.wav"));
    QSettings settings(m_dir->filePath(QStringLiteral("config/Chimlark32/Chimlark32.conf")),
                       QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("StartUp"));
    settings.setValue(QStringLiteral("FormLocationLeft"), QStringLiteral("3000"));
    settings.setValue(QStringLiteral("FormLocationTop"), QStringLiteral("1500"));
    settings.setValue(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("music")));
    settings.endGroup();
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void WaylandTest::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
    m_dir.reset();
}

void WaylandTest::start(bool withDisplay, bool traceWayland)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    // The user has chosen no platform: the program's own choice is under test.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!withDisplay)
        environment.remove(QStringLiteral("DISPLAY"));
    if (traceWayland)
        environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(program(), {});
    QVERIFY2(m_program->waitForStarted(5000), qPrintable(program()));
}

void WaylandTest::endAndReadPosition(QString& top, QString& left)
{
    // The exit button, pressed through the accessibility bus: the headless compositor has no
    // keyboard to type into the window with.
    QProcess press;
    press.setProcessChannelMode(QProcess::ForwardedChannels);
    press.start(QStringLiteral(CHIMLARK_PYTHON),
                {QStringLiteral(CHIMLARK_ATSPI_PRESS), QString::number(m_program->processId()),
                 QStringLiteral("終了(eXit)")});
    QVERIFY(press.waitForFinished(30000));
    QCOMPARE(press.exitCode(), 0);
    QVERIFY(m_program->waitForFinished(10000));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QSettings settings(m_dir->filePath(QStringLiteral("config/Chimlark32/Chimlark32.conf")),
                       QSettings::IniFormat);
    top = settings.value(QStringLiteral("StartUp/FormLocationTop")).toString();
    left = settings.value(QStringLiteral("StartUp/FormLocationLeft")).toString();
}

void WaylandTest::waylandAloneLeavesTheSavedPosition()
{
    start(false, true);
    // The protocol trace shows the window's first buffer: the program is up on Wayland, its
    // start-up done.
    QByteArray trace;
    bool painted = false;
    for (int i = 0; i < 200 && !painted && m_program->state() == QProcess::Running; ++i) {
        m_program->waitForReadyRead(50);
        trace += m_program->readAll();
        painted = trace.contains("xdg_toplevel@") && trace.contains(".attach(");
    }
    QVERIFY2(painted, trace.right(2000).constData());
    QString top, left;
    endAndReadPosition(top, left);
    QCOMPARE(top, QStringLiteral("1500"));
    QCOMPARE(left, QStringLiteral("3000"));
}

void WaylandTest::xWaylandIsChosenBesideWayland()
{
    start(true, false);
    xcb_window_t window = 0;
    for (int i = 0; i < 200 && !window && m_program->state() == QProcess::Running; ++i) {
        QTest::qWait(25);
        window = clientWindowOf(m_program->processId());
    }
    QVERIFY2(window, "no X window of the program: it did not choose X11");
    // On X11 the window stands where it was saved: 3000 x 1500 twips at 96 DPI.
    XServer x;
    QVERIFY(x.isOpen());
    QRect outer;
    for (int i = 0, steady = 0; i < 300 && steady < 10; ++i) {
        QTest::qWait(10);
        const QRect now = x.outerRect(window).value_or(QRect());
        steady = now == outer ? steady + 1 : 0;
        outer = now;
    }
    QCOMPARE(outer.topLeft(), QPoint(200, 100));
    QString top, left;
    endAndReadPosition(top, left);
    QCOMPARE(top, QStringLiteral("1500"));
    QCOMPARE(left, QStringLiteral("3000"));
}

CHIMLARK_TEST_MAIN(WaylandTest)
#include "waylandtest.moc"
