// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "shippedprogram.h"

#include "desktopsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

namespace chimlark::test {

using namespace std::chrono_literals;

// Runs the installed program for the desktop tests in a home of its own, optionally with private
// volumes, reduced privileges or resource limits. The settings collected on the object take effect
// in start(), so they have to be made before it. start() builds a shell script for the volumes,
// wraps the launcher in it, and waits for a marker file to tell a finished setup from a failed
// one. After that the window methods poll the X server and pick out windows by the process id,
// which works because each wrapper replaces itself with the next program.
const QString ShippedProgram::MainTitle = QStringLiteral("Chimlark32:ＷＡＶＥファイルをどんどん聞く");

namespace {

// The setup script ends with this where the machine cannot give the program its volumes.
constexpr int cannotSetUp = 77;

// Makes the text one literal word for sh. A quote inside closes the string, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'.
QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that is not installed fails here too, since waitForFinished() returns false when
    // nothing was started.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so the condition is tried at least once even with a timeout of
        // zero.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QTest::qWait(10);
    }
}

ShippedProgram::ShippedProgram(XServer& x, const QString& home)
    : m_x(x), m_home(home), m_launcher(builtLauncher())
{
    for (const char* folder : {"home", "config", "data", "cache"})
        QDir(m_home).mkpath(QString::fromLatin1(folder));
}

ShippedProgram::~ShippedProgram()
{
    // SIGTERM first, so the program can end in its own way; the kill is for one that has not ended
    // after five seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString ShippedProgram::builtLauncher()
{
    return QStringLiteral(CHIMLARK_PROGRAM);
}

QString ShippedProgram::copyWithoutMediaModule(const QString& folder)
{
    // bin/chimlark32 with its help document, lib/chimlark32/libchimlark32.so: the package's layout.
    const QString bin = folder + QStringLiteral("/bin");
    const QString lib = folder + QStringLiteral("/lib/chimlark32");
    QDir().mkpath(bin);
    QDir().mkpath(lib);
    const QString launcher = bin + QStringLiteral("/chimlark32");
    const QString built = builtLauncher();
    // QFile::copy() never overwrites, so a folder that already holds a copy gives the empty result
    // as well.
    if (!QFile::copy(built, launcher) ||
        !QFile::copy(QStringLiteral(CHIMLARK_PROGRAM_LIBRARY), lib + QStringLiteral("/libchimlark32.so")))
        return {};
    // The result is not checked: a missing help document does not stop the copy from being used.
    QFile::copy(QFileInfo(built).absolutePath() + QStringLiteral("/Chimlark32.html"),
                bin + QStringLiteral("/Chimlark32.html"));
    QFile(launcher).setPermissions(QFile(built).permissions());
    return launcher;
}

// Ext2 images are made at once, by this process; the mounts are only appended to the script,
// because they must run inside the new mount namespace. Returns an empty string on success,
// otherwise the reason to skip.
QString ShippedProgram::setUpVolumes(QStringList& script)
{
    int number = 0;
    for (const ProgramVolume& volume : std::as_const(m_volumes)) {
        QString options = volume.options;
        if (volume.kind == ProgramVolume::Ext2) {
            const QString image = m_home + QStringLiteral("/volume%1.img").arg(++number);
            if (!run(QStringLiteral("truncate"),
                     {QStringLiteral("-s"), QStringLiteral("%1M").arg(volume.mebibytes), image}))
                return QStringLiteral("cannot make a volume image");
            // -F accepts a plain file in place of a device without asking, and -m 0 keeps no
            // blocks back for root.
            QStringList make{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                             QStringLiteral("0")};
            if (!volume.seed.isEmpty())
                make << QStringLiteral("-d") << volume.seed;
            if (!run(QStringLiteral("mkfs.ext2"), make << image))
                return QStringLiteral("cannot make an ext2 volume (mkfs.ext2)");
            // "sync" becomes "loop,sync"; without options it is "loop" alone.
            options = options.isEmpty() ? QStringLiteral("loop") : QStringLiteral("loop,") + options;
            script << QStringLiteral("mount -o %1 %2 %3 || exit %4")
                          .arg(options, quoted(image), quoted(volume.mountPoint))
                          .arg(cannotSetUp);
        } else {
            script << QStringLiteral("mount -t tmpfs -o size=64m%1 tmpfs %2 || exit %3")
                          .arg(options.isEmpty() ? QString() : QLatin1Char(',') + options,
                               quoted(volume.mountPoint))
                          .arg(cannotSetUp);
            // The "/." copies what the folder holds, hidden files included, and not the folder
            // itself.
            if (!volume.seed.isEmpty())
                script << QStringLiteral("cp -a %1/. %2/ || exit %3")
                              .arg(quoted(volume.seed), quoted(volume.mountPoint))
                              .arg(cannotSetUp);
        }
        // Comes after the seed is in place, since the mode would shut out a copy made without
        // root's override.
        if (volume.lockedRoot)
            script << QStringLiteral("chmod 000 %1").arg(quoted(volume.mountPoint));
    }
    return {};
}

bool ShippedProgram::start(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
    // The system's messages as the tests spell them.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Beside a Wayland compositor the program chooses its platform as it does on such a desktop.
    if (environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Done after the insertions, so a name removed by the test stays away even if it was set
    // above.
    for (const QString& name : std::as_const(m_removed))
        environment.remove(name);
    m_process.setProcessEnvironment(environment);

    QStringList script;
    if (const QString failure = setUpVolumes(script); !failure.isEmpty()) {
        m_skipReason = failure;
        return false;
    }
    const QString ready = m_home + QStringLiteral("/ready");
    // A marker left by an earlier start would end the wait below before this setup has run.
    QFile::remove(ready);
    // Follows the mounts, each of which exits the script on failure, so the marker exists only if
    // they all succeeded.
    script << QStringLiteral("touch %1").arg(quoted(ready));
    QString program = m_launcher;
    QStringList programArguments = arguments;
    // Only root has the power to give up; any other user's permissions apply already.
    const bool dropPower = m_unprivileged && ::geteuid() == 0;
    if (!m_volumes.isEmpty() || dropPower) {
        // exec keeps the process id through the shell and setpriv, so pid() and signals reach the
        // program itself.
        QString exec = QStringLiteral("exec");
        if (dropPower)
            exec += QStringLiteral(" setpriv --bounding-set -dac_override,-dac_read_search --");
        script << exec + QStringLiteral(" \"$@\"");
        // After sh -c the first word is $0, here chimlark-setup; "$@" is then the launcher and its
        // arguments, passed on unsplit.
        programArguments =
            QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script.join(QLatin1Char('\n')),
                        QStringLiteral("chimlark-setup"), m_launcher} +
            arguments;
        if (!m_volumes.isEmpty()) {
            // Private propagation keeps the mounts from appearing outside the namespace.
            programArguments = QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                           QStringLiteral("private"), QStringLiteral("--")} +
                               programArguments;
            program = QStringLiteral("unshare");
        } else {
            program = programArguments.takeFirst();
        }
    }
    if (!m_limits.isEmpty()) {
        // Runs in the child between fork and exec. Limits survive exec, so unshare and the shell
        // live under them too, not just the program.
        m_process.setChildProcessModifier([limits = m_limits] {
            for (const auto& [resource, value] : limits) {
                const rlimit limit{rlim_t(value), rlim_t(value)};
                ::setrlimit(__rlimit_resource(resource), &limit);
            }
        });
    }
    m_process.start(program, programArguments);
    if (!m_process.waitForStarted(5000)) {
        m_skipReason = QStringLiteral("cannot start ") + program;
        return false;
    }
    if (program == m_launcher)
        return true;
    // The setup has run once the marker is there, or failed when the script ended.
    waitUntil([&] { return QFile::exists(ready) || m_process.state() == QProcess::NotRunning; }, 30s);
    // Asks for the marker, not the process state: a program that started and ended quickly still
    // counts as set up.
    if (!QFile::exists(ready)) {
        // No private mount namespace (not root), no loop device, no tmpfs: a machine without them.
        m_skipReason =
            QStringLiteral("volumes cannot be mounted here (private mount namespace, loop device): ") +
            QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    return true;
}

QString ShippedProgram::seen(const QString& path) const
{
    if (m_volumes.isEmpty())
        return path;
    // Leads through the mount namespace of the process, so it needs an absolute path and a running
    // program: for process 4242, /mnt/a becomes /proc/4242/root/mnt/a.
    return QStringLiteral("/proc/%1/root").arg(pid()) + path;
}

unsigned long ShippedProgram::waitForWindow(const QString& title, std::chrono::milliseconds timeout)
{
    unsigned long found = 0;
    // The wait also ends when the program does, with found still 0, so a failed start does not use
    // up the timeout.
    waitUntil(
        [&] {
            for (unsigned long window : m_x.managedWindows()) {
                if (m_x.processOf(window) == pid() && m_x.title(window) == title && m_x.isViewable(window)) {
                    found = window;
                    return true;
                }
            }
            return !isRunning();
        },
        timeout);
    return found;
}

unsigned long ShippedProgram::waitForMainWindow(std::chrono::milliseconds timeout)
{
    const unsigned long window = waitForWindow(MainTitle, timeout);
    // The focus has its own five seconds on top of the timeout, so the default call can take about
    // 20 s.
    if (window == 0 || !waitForFocus(window))
        return 0;
    return window;
}

bool ShippedProgram::waitUntilGone(unsigned long window, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return !m_x.isViewable(window); }, timeout);
}

bool ShippedProgram::waitForFocus(unsigned long window, std::chrono::milliseconds timeout)
{
    // The window manager says so, and the keyboard's input goes there.
    return waitUntil([&] { return m_x.activeWindow() == window && m_x.inputFocus() == window; }, timeout);
}

QList<unsigned long> ShippedProgram::unmanagedWindows()
{
    QList<unsigned long> windows;
    for (unsigned long window : m_x.unmanagedWindows()) {
        if (m_x.processOf(window) == pid())
            windows.append(window);
    }
    return windows;
}

int ShippedProgram::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(int(timeout.count()))) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // An abnormal end is moved above 128 as shells do it: a code of 15 gives 143, distinct from
    // the -1 of a forced kill.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : 128 + m_process.exitCode();
}

} // namespace chimlark::test
