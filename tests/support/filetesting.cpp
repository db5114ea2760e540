// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "filetesting.h"

#include "core/platformerror.h"
#include "widgets/widgettexts.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdlib>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

namespace chimlark::test {

QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const PlatformError& error) {
        // Only a PlatformError becomes text; any other exception passes on to the caller.
        return errorText(error);
    }
    return {};
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void giveToNobody(const QString& path)
{
    giveToUnprivileged(path);
}

QStringList entriesOf(const QString& directory)
{
    // System brings in broken links, FIFOs and sockets as well; sorting by name gives comparisons
    // a stable order.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // The flush pushes out buffered bytes, so that a write error such as a full disk turns up here
    // as false.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.flush();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int inChild(const std::function<int()>& work, int seconds)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("cannot fork");
    if (pid == 0) {
        int code = 100;
        try {
            code = work();
        } catch (...) {
            // Nothing may escape the child's branch: the exception would unwind into the child's
            // copy of the test runner and carry on there.
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    // Polls about every 10 ms, counting sleeps rather than reading a clock: with 20 seconds it
    // gives up once waited reaches 20000.
    for (int waited = 0;; waited += 10) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // After the kill a blocking wait reaps the child, so no zombie stays behind.
        if (waited >= seconds * 1000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return childTimedOut;
        }
        ::usleep(10 * 1000);
    }
}

QString mountLoopVolume(const QString& directory, int kibibytes, bool readOnly)
{
    // Marking every mount private keeps the loop mount from propagating to the namespace the child
    // came from.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("skip: no private mount namespace here");
    // The image lies beside the mount point, not under it: "/tmp/vol" gives "/tmp/vol.img".
    const QString image = directory + QStringLiteral(".img");
    const QByteArray make = "truncate -s " + QByteArray::number(kibibytes) + "K '" + native(image) +
                            "' && mkfs.ext2 -q -F -m 0 '" + native(image) + "' >/dev/null 2>&1";
    if (std::system(make.constData()) != 0)
        return QStringLiteral("skip: cannot make an ext2 volume (mkfs.ext2)");
    const QByteArray mountCommand = "mount -o loop" + QByteArray(readOnly ? ",ro" : "") + " '" +
                                    native(image) + "' '" + native(directory) + "' >/dev/null 2>&1";
    if (std::system(mountCommand.constData()) != 0)
        return QStringLiteral("skip: loop devices cannot be mounted here");
    return {};
}

} // namespace chimlark::test
