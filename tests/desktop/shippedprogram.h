// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace chimlark::test {

class XServer;

//! Polls the condition, letting this process's events run, until it holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

//! A volume mounted for the program alone, in a mount namespace of its own, before it starts.
struct ProgramVolume
{
    enum Kind
    {
        Ext2,  //!< a loop-mounted ext2 image, made from the seed folder
        Tmpfs, //!< a tmpfs, which has no trash; the seed folder is copied onto it
    };
    Kind kind = Ext2;
    QString mountPoint;      //!< an existing empty folder
    QString seed;            //!< what the volume holds at the start (may be empty)
    int mebibytes = 16;      //!< the size of an ext2 image
    QString options;         //!< mount options: "sync", "ro"
    bool lockedRoot = false; //!< the volume's root is mode 000 once mounted
};

//! The program as it is installed (the launcher, the program's library beside it, the media
//! module), run as a user would start it: its own home, settings and trash, talked to only through
//! the X server.
class ShippedProgram
{
public:
    //! Over the folders of the test: home/, config/ (the settings), data/ (the trash).
    ShippedProgram(XServer& x, const QString& home);
    ~ShippedProgram();

    //! The launcher of the build tree, or of a copy of the installed layout.
    static QString builtLauncher();
    //! A copy of the installed layout under the folder, without the media module; its launcher.
    static QString copyWithoutMediaModule(const QString& folder);

    void setLauncher(const QString& launcher) { m_launcher = launcher; }
    void addVolume(const ProgramVolume& volume) { m_volumes.append(volume); }
    //! Runs the program without the power to override file permissions, as a user's would.
    void withoutFileOverride() { m_unprivileged = true; }
    void removeFromEnvironment(const QString& name) { m_removed.append(name); }
    //! Starts it with a resource's soft and hard limits at value (setrlimit), as prlimit does.
    void limitResource(int resource, unsigned long long value) { m_limits.append({resource, value}); }

    //! Starts it; false when its volumes cannot be made or mounted here (the reason in skipReason).
    bool start(const QStringList& arguments = {});
    QString skipReason() const { return m_skipReason; }
    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    //! The path as the program sees it, its own volumes included.
    QString seen(const QString& path) const;

    //! A managed window of the program with that title, mapped; 0 by the deadline.
    unsigned long waitForWindow(const QString& title,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    //! The main window, once mapped and holding the keyboard focus; 0 by the deadline.
    unsigned long waitForMainWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    //! Whether the window is no longer mapped by the deadline.
    bool waitUntilGone(unsigned long window, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    //! Waits until the window has the keyboard focus.
    bool waitForFocus(unsigned long window, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    //! The program's mapped windows that bypass the window manager (tooltips, menus).
    QList<unsigned long> unmanagedWindows();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    //! Waits for the program to end by itself; its exit status, or -1 if it had to be killed.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QByteArray standardError() { return m_process.readAllStandardError(); }

    static const QString MainTitle;

private:
    QString setUpVolumes(QStringList& script);

    XServer& m_x;
    QString m_home;
    QString m_launcher;
    QList<ProgramVolume> m_volumes;
    QStringList m_removed;
    QList<std::pair<int, unsigned long long>> m_limits;
    bool m_unprivileged = false;
    QString m_skipReason;
    QProcess m_process;
};

} // namespace chimlark::test
