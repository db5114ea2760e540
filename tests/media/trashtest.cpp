// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/trash.h"

#include "core/filenames.h"
#include "core/platformerror.h"
#include "filesizelimit.h"
#include "filetesting.h"
#include "system/posixfileservice.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::entriesOf;
using chimlark::test::failureOf;
using chimlark::test::FileSizeLimit;
using chimlark::test::giveToNobody;
using chimlark::test::mountLoopVolume;
using chimlark::test::native;
using chimlark::test::nobody;
using chimlark::test::readFile;
using chimlark::test::setMode;
using chimlark::test::TestDir;
using chimlark::test::writeFile;

namespace {

// Reads through the system calls so that a path made of raw bytes reaches the kernel unchanged. A
// file that cannot be opened gives an empty array, which then fails the caller's check for the
// "[Trash Info]" line.
QByteArray readRecord(const QByteArray& path)
{
    QByteArray contents;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    // The open check sits in the loop condition, so a failed open reads nothing. A read error (-1)
    // ends the loop just as end of file (0) does, leaving whatever was gathered so far.
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, got);
    if (fd >= 0)
        ::close(fd);
    return contents;
}

//! Empty when the record follows the desktop trash convention for the original path, else why not.
QString checkTrashRecord(const QByteArray& record, const QByteArray& expectedPath)
{
    const QList<QByteArray> lines = record.split('\n');
    if (lines.isEmpty() || lines.first() != "[Trash Info]")
        return QStringLiteral("the record has no [Trash Info] group: ") + QString::fromUtf8(record);
    // Stays empty when the record has no Path line, so the comparison after the loop reports that
    // case too.
    QByteArray path;
    bool dated = false;
    for (const QByteArray& line : lines) {
        // The five characters of "Path=" are cut off and the escapes undone:
        // "Path=50%25%20done%20%231.wav" becomes "50% done #1.wav", which can be compared with the
        // real name.
        if (line.startsWith("Path="))
            path = QByteArray::fromPercentEncoding(line.mid(5));
        // The date starts after the thirteen characters of "DeletionDate=". A line whose date does
        // not parse leaves the flag unset and so counts as no date at all.
        if (line.startsWith("DeletionDate=") &&
            QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate).isValid())
            dated = true;
        // Only the escaped form may reach the file: a raw '%' or space is not a valid record.
        if (line.startsWith("Path=") && (line.contains(' ') || line.contains('#')))
            return QStringLiteral("Path is not escaped: ") + QString::fromUtf8(line);
    }
    // The comparison is on bytes, so the caller passes the encoded name: an absolute path for the
    // home trash, one relative to the top directory for a volume's trash.
    if (path != expectedPath)
        return QStringLiteral("Path %1 is not %2")
            .arg(QString::fromUtf8(path), QString::fromUtf8(expectedPath));
    if (!dated)
        return QStringLiteral("no valid DeletionDate");
    return {};
}

//! Bytes of n copies of a three-byte Japanese character and a suffix.
QString japaneseName(int characters, const QString& suffix)
{
    // U+3042 takes three bytes in UTF-8, so 80 of them with "abcde" make 80 * 3 + 5 = 245 bytes.
    // File name limits count bytes, not characters.
    return QString(characters, QChar(0x3042)) + suffix;
}

//! The failure a call throws, with whether the trash refused the file outright.
struct Failure
{
    // Null when nothing was thrown; the callers tell success from failure by this.
    QString message;
    // Means something only beside a message: it separates "this trash cannot take the file" from
    // an ordinary error such as a missing permission.
    bool trashUnavailable = false;
};

// Runs the operation and turns the two expected exceptions into a value, so a check inside a child
// can return text instead of letting them escape. Other exception types pass through.
Failure failureKind(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const TrashUnavailableError& error) {
        // Handlers are tried in order. This one must stay ahead of the general one, which would
        // otherwise take any refusal it also matches and lose the flag.
        return {error.message(), true};
    } catch (const PlatformError& error) {
        return {error.message(), false};
    }
    return {};
}

} // namespace

//! The real trash, as a delete reaches it. Most cases trash in a child, in a data directory of
//! their own that the first delete has to make; the last ones trash in this process, whose GLib
//! then keeps that data directory for the rest of the run.
class TrashTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the cases in the order they are declared. A new case that trashes in a child
    // belongs in this group: placed after the in-process ones, it would be skipped by init().
    void removeMovesToTrash_data();
    void removeMovesToTrash();
    void removeTakesNamesAlreadyInTrash();
    void removeOfNameTooLongForTrash_data();
    void removeOfNameTooLongForTrash();
    void removeOfMissingFileFails();
    void removeOfPathHoldingANulFails();
    void removeRefusesDirectories();
    void removeFailureKeepsFile_data();
    void removeFailureKeepsFile();
    void removeOnOtherVolume_data();
    void removeOnOtherVolume();

    // In this process: after every case that trashes in a child.
    void movesWhatItIsHanded_data();
    void movesWhatItIsHanded();
    void missingFileFailsWithoutARecord();

private:
    bool trashesHere() const;
    // The trash of the current case, valid for deletes made in a child. It moves with m_dir, so it
    // names another directory in each case.
    QString trashDirectory() const { return m_dir->filePath(QStringLiteral("data/Trash")); }
    // The trash of the cases run in this process, as encoded bytes, because their names may hold
    // bytes that a QString path cannot carry.
    QByteArray trash() const { return QFile::encodeName(m_home->filePath(QStringLiteral("data/Trash"))); }

    // Made once and kept for the whole run, since GLib goes on using the data directory inside it.
    std::unique_ptr<TestDir> m_home;
    // Replaced by init() before each case and each data row, so no row sees the files or trash of
    // another.
    std::unique_ptr<TestDir> m_dir;
    GioTrash m_trash;
    PosixFileService m_files;
    // Set once and not cleared again: from then on init() skips the cases that need a child with a
    // data directory of its own.
    bool m_trashedHere = false;
};

void TrashTest::initTestCase()
{
    // Test mode sends the desktop's data (the trash) to ~/.qttest; these tests want it in their
    // own temporary directory, through XDG_DATA_HOME.
    QStandardPaths::setTestModeEnabled(false);
    m_home = std::make_unique<TestDir>();
}

// The names are listed by hand. A new case that trashes in this process has to be added here, or
// init() would point it at the short-lived directory of a single case.
bool TrashTest::trashesHere() const
{
    const QByteArray name = QTest::currentTestFunction();
    return name == "movesWhatItIsHanded" || name == "missingFileFailsWithoutARecord";
}

void TrashTest::init()
{
    // Made ahead of both early exits below, so that cleanup() has a directory to work on whichever
    // way init() ends.
    m_dir = std::make_unique<TestDir>();
    setMode(m_dir->path(), 0755); // reachable by the unprivileged identity
    if (trashesHere()) {
        // GLib reads it once, at its first use: one trash for these cases, each its own names.
        m_trashedHere = true;
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
        return;
    }
    // A child would inherit this process's data directory, not the one it is given.
    if (m_trashedHere)
        QSKIP("GLib holds this process's trash already: run the cases that trash in a child first");
    // Not created: the first delete has to make the trash itself.
    qputenv("XDG_DATA_HOME", native(m_dir->filePath(QStringLiteral("data"))));
}

void TrashTest::cleanup()
{
    // Some cases leave directories at mode 0555, and entries cannot be deleted from a directory
    // without write permission. The modes therefore have to be put right before the directory is
    // let go.
    chimlark::test::makeRemovable(m_dir->path());
    m_dir.reset();
}

void TrashTest::removeMovesToTrash_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain name") << QStringLiteral("take.wav");
    QTest::newRow("Japanese name") << QStringLiteral("録音テスト.wav");
    QTest::newRow("spaces and percent signs") << QStringLiteral("take 1%20 (final).wav");
    QTest::newRow("percent, space and hash") << QStringLiteral("50% done #1.wav");
    // The longest name that still fits: 245 bytes plus the ten of ".trashinfo" make exactly 255.
    QTest::newRow("245 bytes") << japaneseName(80, QStringLiteral("abcde"));
}

// The data directory does not exist yet: the first delete makes the home trash itself.
void TrashTest::removeMovesToTrash()
{
    QFETCH(QString, name);
    const QString path = m_dir->createFile(QStringLiteral("music/") + name, "sound");

    // The child finds XDG_DATA_HOME as init() just set it, and GLib's hold on that directory ends
    // with the child. The lambda returns an empty string for success, else the reason for the
    // failure.
    CHECK_IN_CHILD([&]() -> QString {
        const Failure failure = failureKind([&] { m_trash.moveToTrash(path); });
        if (!failure.message.isNull())
            return QStringLiteral("the delete failed: ") + failure.message;
        // Besides the file itself, the directory must be empty, so a renamed or temporary copy
        // left beside it is noticed as well.
        if (QFileInfo::exists(path) || !entriesOf(m_dir->filePath(QStringLiteral("music"))).isEmpty())
            return QStringLiteral("the file is still there");
        if (readFile(trashDirectory() + QStringLiteral("/files/") + name) != "sound")
            return QStringLiteral("the trash does not hold the file");
        // A relative path, looked up from the working directory: the file would turn up there if
        // the move had lost the trash directory in front of "files/".
        if (QFileInfo::exists(QStringLiteral("files/") + name))
            return QStringLiteral("the file went under the working directory");
        return checkTrashRecord(
            readFile(trashDirectory() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")),
            native(path));
    });
}

void TrashTest::removeTakesNamesAlreadyInTrash()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "first");

    CHECK_IN_CHILD([&]() -> QString {
        // Each round puts a new file at the same path, so the second and third deletes meet a
        // trash that already holds "take.wav".
        for (const QByteArray contents : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
            if (!writeFile(path, contents))
                return QStringLiteral("cannot write the file");
            const Failure failure = failureKind([&] { m_trash.moveToTrash(path); });
            if (!failure.message.isNull())
                return QStringLiteral("the delete failed: ") + failure.message;
        }
        const QStringList files = entriesOf(trashDirectory() + QStringLiteral("/files"));
        // Three entries show that no delete replaced an earlier one. The names they were given are
        // not assumed, only read back from the listing.
        if (files.size() != 3)
            return QStringLiteral("the trash holds ") + files.join(QLatin1Char(','));
        // A record is found by the name the file has in the trash, while the path inside it must
        // still be the original one for all three.
        for (const QString& name : files) {
            const QString problem = checkTrashRecord(
                readFile(trashDirectory() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")),
                native(path));
            if (!problem.isEmpty())
                return name + QStringLiteral(": ") + problem;
        }
        return {};
    });
}

void TrashTest::removeOfNameTooLongForTrash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("alreadyInTrash");
    QTest::addColumn<bool>("refused"); // else trashed under a numbered name

    // 82 * 3 = 246 bytes, and with the ten of ".trashinfo" 256: one past the limit, and one byte
    // more than the longest name that removeMovesToTrash() expects to succeed.
    QTest::newRow("246 bytes") << japaneseName(82, QString()) << false << true;
    // A name at the limit itself: the file can exist, but its record would need 265 bytes.
    QTest::newRow("255 bytes") << japaneseName(85, QString()) << false << true;
    QTest::newRow("247 bytes with an extension") << japaneseName(81, QStringLiteral(".wav")) << false << true;
    // 79 * 3 + 4 = 241 bytes, 251 with ".trashinfo". Four bytes are left for the number that tells
    // the second file from the first, which is enough.
    QTest::newRow("241 bytes already in the trash")
        << japaneseName(79, QStringLiteral(".wav")) << true << false;
    // 80 * 3 + 4 = 244 bytes, 254 with ".trashinfo". The first delete fits, but the one byte left
    // over cannot hold a separator and a digit, so the second is refused.
    QTest::newRow("244 bytes already in the trash")
        << japaneseName(80, QStringLiteral(".wav")) << true << true;
    // The first delete fills the limit exactly (245 + 10 = 255), so there is no room at all for a
    // number.
    QTest::newRow("245 bytes already in the trash")
        << japaneseName(80, QStringLiteral(".abcd")) << true << true;
}

// The trash records such a name under the name plus ".trashinfo", past the 255-byte limit.
void TrashTest::removeOfNameTooLongForTrash()
{
    QFETCH(QString, name);
    QFETCH(bool, alreadyInTrash);
    QFETCH(bool, refused);
    const QString path = m_dir->createFile(QStringLiteral("music/") + name, "sound");

    CHECK_IN_CHILD([&]() -> QString {
        // The first delete has to succeed for the row to mean anything; the file is then written
        // again under the same path so that the names collide.
        if (alreadyInTrash) {
            const Failure first = failureKind([&] { m_trash.moveToTrash(path); });
            if (!first.message.isNull())
                return QStringLiteral("the first delete failed: ") + first.message;
            if (!writeFile(path, "sound"))
                return QStringLiteral("cannot write the file again");
        }
        // Taken after any first delete, so a refusal is measured against the records already there
        // and not against an empty trash.
        const QStringList infoBefore = entriesOf(trashDirectory() + QStringLiteral("/info"));
        const Failure failure = failureKind([&] { m_trash.moveToTrash(path); });
        if (!refused) {
            if (!failure.message.isNull() || QFileInfo::exists(path))
                return QStringLiteral("the delete failed: ") + failure.message;
            for (const QString& record : entriesOf(trashDirectory() + QStringLiteral("/info"))) {
                const QString problem = checkTrashRecord(
                    readFile(trashDirectory() + QStringLiteral("/info/") + record), native(path));
                if (!problem.isEmpty())
                    return problem;
            }
            // Two, because the row that is not refused is one with a copy already in the trash. A
            // row with both flags false would need a count of one here.
            return entriesOf(trashDirectory() + QStringLiteral("/files")).size() == 2
                       ? QString()
                       : QStringLiteral("the trash does not hold both files");
        }
        // A plain error is not enough: the failure must be marked as the trash being unable to
        // take this file.
        if (failure.message.isEmpty() || !failure.trashUnavailable)
            return QStringLiteral("not refused by the trash: ") + failure.message;
        if (readFile(path) != "sound")
            return QStringLiteral("the file is gone");
        if (entriesOf(trashDirectory() + QStringLiteral("/info")) != infoBefore)
            return QStringLiteral("a record was left behind");
        return {};
    });
}

void TrashTest::removeOfMissingFileFails()
{
    // The parent directory exists, so ENOENT can only be about the file.
    m_dir->createDirectory(QStringLiteral("music"));

    QCOMPARE(failureOf([&] { m_trash.moveToTrash(m_dir->filePath(QStringLiteral("music/take.wav"))); }),
             systemErrorText(ENOENT));
}

// The system would see only what comes before the NUL: here, the file itself.
void TrashTest::removeOfPathHoldingANulFails()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    const QString withNul = path + QChar(u'\0') + QStringLiteral(".wav");

    // ENOENT is expected although "take.wav" exists, because no file can have the name that was
    // asked for. The listing below shows that the existing file was not taken in its place.
    QCOMPARE(failureOf([&] { m_trash.moveToTrash(withNul); }), systemErrorText(ENOENT));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), QStringList{QStringLiteral("take.wav")});
    // The data directory did not exist beforehand, so a trash found here would mean that the
    // delete got as far as making one.
    QVERIFY(!QFileInfo::exists(trashDirectory()));
}

void TrashTest::removeRefusesDirectories()
{
    // A directory with the name of a sound file, so that only its type can give it away.
    const QString directory = m_dir->createDirectory(QStringLiteral("music/take.wav"));

    QCOMPARE(failureOf([&] { m_trash.moveToTrash(directory); }), systemErrorText(EISDIR));
    // Deleting for good has to refuse a directory with the same error as the trash does.
    QCOMPARE(failureOf([&] { m_files.removePermanently(directory); }), systemErrorText(EISDIR));
    QVERIFY(QFileInfo(directory).isDir());
}

void TrashTest::removeFailureKeepsFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("errorNumber"); // the reason the message ends with

    // The trash would have to be made below "data", and a path that leads through a regular file
    // fails with ENOTDIR.
    QTest::newRow("data directory is a file") << QStringLiteral("data is a file") << int(ENOTDIR);
    // Moving a file away changes the directory it is in, so write permission is needed there and
    // not on the file.
    QTest::newRow("file's directory not writable") << QStringLiteral("directory read-only") << int(EACCES);
    QTest::newRow("home Trash/info not writable") << QStringLiteral("info read-only") << int(EACCES);
    QTest::newRow("full disk (file size limit)") << QStringLiteral("file size limit") << int(EFBIG);
}

// A failure is a failure: not the question of deleting for good, and never a loop.
void TrashTest::removeFailureKeepsFile()
{
    QFETCH(QString, fault);
    QFETCH(int, errorNumber);
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    bool unprivileged = false;
    if (fault == QStringLiteral("data is a file")) {
        m_dir->createFile(QStringLiteral("data"), "a file where the data directory should be");
    } else if (fault == QStringLiteral("directory read-only")) {
        // The data directory is handed over so that a trash can be made in it; the read-only
        // "music" is then the one obstacle.
        giveToNobody(m_dir->createDirectory(QStringLiteral("data")));
        setMode(m_dir->filePath(QStringLiteral("music")), 0555);
        unprivileged = true;
    } else if (fault == QStringLiteral("info read-only")) {
        // Everything but "info" goes to the unprivileged identity, including the file and its
        // directory, so the failure can only come from writing the record.
        giveToNobody(m_dir->createDirectory(QStringLiteral("data")));
        giveToNobody(m_dir->createDirectory(QStringLiteral("data/Trash")));
        giveToNobody(m_dir->createDirectory(QStringLiteral("data/Trash/files")));
        setMode(m_dir->createDirectory(QStringLiteral("data/Trash/info")), 0555);
        giveToNobody(m_dir->filePath(QStringLiteral("music")));
        giveToNobody(path);
        unprivileged = true;
    }

    CHECK_IN_CHILD([&]() -> QString {
        // Root is not held back by permission bits, so these faults need another identity. The
        // group goes first, because after setuid() the process may no longer change it. An
        // ordinary user is already bound by the modes and skips this.
        if (unprivileged && chimlark::test::runsAsRoot() && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            return QStringLiteral("skip: cannot become nobody");
        // Set up inside the child so that the limit does not reach the test process. With 8 as the
        // limit even the first line of a record, the twelve characters of "[Trash Info]", is too
        // long.
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == QStringLiteral("file size limit"))
            limit = std::make_unique<FileSizeLimit>(8);
        const Failure failure = failureKind([&] { m_trash.moveToTrash(path); });
        // Lifted before the checks, so that nothing written afterwards can run into it.
        limit.reset();
        // An empty message also covers a delete that wrongly succeeded, since success leaves the
        // message null.
        if (failure.message.isEmpty() || failure.trashUnavailable)
            return QStringLiteral("not a plain failure: ") + failure.message;
        if (!failure.message.contains(systemErrorText(errorNumber)))
            return QStringLiteral("the message gives another reason: ") + failure.message;
        if (readFile(path) != "sound")
            return QStringLiteral("the file is not where it was");
        if (!entriesOf(trashDirectory() + QStringLiteral("/files")).isEmpty() ||
            !entriesOf(trashDirectory() + QStringLiteral("/info")).isEmpty())
            return QStringLiteral("something was left in the trash");
        if (QFileInfo::exists(QStringLiteral("files/take.wav")))
            return QStringLiteral("the file went under the working directory");
        return {};
    });
}

void TrashTest::removeOnOtherVolume_data()
{
    QTest::addColumn<QString>("setup");

    QTest::newRow("volume root writable: .Trash-<uid>") << QStringLiteral("own root");
    QTest::newRow("shared .Trash/<uid>") << QStringLiteral("shared trash");
    QTest::newRow("root not the user's, no trash") << QStringLiteral("foreign root");
    QTest::newRow("read-only volume with .Trash-<uid>") << QStringLiteral("read-only");
    QTest::newRow("read-only volume without a trash") << QStringLiteral("read-only bare");
    QTest::newRow("full volume") << QStringLiteral("full");
}

// Away from the home trash the volume's own trash takes the file, or none does.
void TrashTest::removeOnOtherVolume()
{
    QFETCH(QString, setup);
    const QString volume = m_dir->createDirectory(QStringLiteral("volume"));
    const QString path = volume + QStringLiteral("/music/50% done #1.wav");
    // The identity the delete will run as, not the one that prepares the volume: the per-user
    // trash directories carry its number.
    const QByteArray uid = QByteArray::number(nobody);

    CHECK_IN_CHILD([&]() -> QString {
        // Mounting needs privileges, so it comes before the change of identity. A text returned
        // here, for whatever kept the volume from being mounted, becomes the result of the case.
        const QString mounted = mountLoopVolume(volume, 1024);
        if (!mounted.isEmpty())
            return mounted;
        const QByteArray root = native(volume);
        // The file and its directory belong to the unprivileged identity, so it may remove the
        // file. The volume's root stays as it was unless a setup below opens it.
        if (::mkdir(root + "/music", 0755) != 0 || ::chown(root + "/music", nobody, nobody) != 0 ||
            !writeFile(path, "sound") || ::chown(native(path).constData(), nobody, nobody) != 0)
            return QStringLiteral("skip: cannot prepare the volume");
        // Stays empty for "foreign root" and "read-only bare", where there is no trash to look
        // into; the check for leftovers depends on that.
        QByteArray trash;
        if (setup == QStringLiteral("own root")) {
            ::chmod(root.constData(), 01777);
            // Only named, not created: the delete has to make it, which the root's mode of 01777
            // allows.
            trash = root + "/.Trash-" + uid;
        } else if (setup == QStringLiteral("shared trash")) {
            ::mkdir(root + "/.Trash", 01777);
            ::chmod(root + "/.Trash", 01777);
            // The mode is set again by chmod because mkdir is subject to the umask: with 022,
            // 01777 would become 01755 and the user could not make a directory of its own inside.
            trash = root + "/.Trash/" + uid;
        } else if (setup == QStringLiteral("read-only")) {
            trash = root + "/.Trash-" + uid;
            // The whole trash is built and handed over before the remount, as nothing can be
            // created afterwards. What stops the delete is then the read-only volume and not a
            // missing trash.
            if (::mkdir(trash.constData(), 0700) != 0 || ::mkdir(trash + "/files", 0700) != 0 ||
                ::mkdir(trash + "/info", 0700) != 0 || ::chown(trash.constData(), nobody, nobody) != 0 ||
                ::chown(trash + "/files", nobody, nobody) != 0 ||
                ::chown(trash + "/info", nobody, nobody) != 0 ||
                ::mount(nullptr, root.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return QStringLiteral("skip: cannot make the volume read-only");
        } else if (setup == QStringLiteral("read-only bare")) {
            ::chmod(root.constData(), 01777);
            if (::mount(nullptr, root.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return QStringLiteral("skip: cannot make the volume read-only");
        } else if (setup == QStringLiteral("full")) {
            ::chmod(root.constData(), 01777);
            trash = root + "/.Trash-" + uid;
            // Built before the volume is filled, while there is still room for directories.
            if (::mkdir(trash.constData(), 0700) != 0 || ::mkdir(trash + "/files", 0700) != 0 ||
                ::mkdir(trash + "/info", 0700) != 0 || ::chown(trash.constData(), nobody, nobody) != 0 ||
                ::chown(trash + "/files", nobody, nobody) != 0 ||
                ::chown(trash + "/info", nobody, nobody) != 0)
                return QStringLiteral("skip: cannot prepare the trash");
            QFile filler(volume + QStringLiteral("/filler"));
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'x');
            // The flush sends each block to the file system, so a lack of space shows up at once;
            // write() alone may only fill the buffer. This runs before the identity changes, so
            // space set aside for root is used up as well.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            for (int i = 0; i < 1000; ++i) // the last free inodes and directory blocks too
                if (!writeFile(volume + QStringLiteral("/fill%1").arg(i), QByteArray()))
                    break;
        }
        // Comes after all mounting and changing of owners, which this identity may not do.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return QStringLiteral("skip: cannot become nobody");

        const Failure failure = failureKind([&] { m_trash.moveToTrash(path); });
        const bool takes = setup == QStringLiteral("own root") || setup == QStringLiteral("shared trash");
        if (takes) {
            if (!failure.message.isNull())
                return QStringLiteral("the delete failed: ") + failure.message;
            if (QFileInfo::exists(path) ||
                readFile(QFile::decodeName(trash + "/files/50% done #1.wav")) != "sound")
                return QStringLiteral("the volume's trash does not hold the file");
            // The home trash lies on another file system, and the file must not have been copied
            // there.
            if (!entriesOf(m_dir->filePath(QStringLiteral("data/Trash/files"))).isEmpty())
                return QStringLiteral("the file went to the home trash");
            // On a volume the record names the file relative to the volume's top directory.
            return checkTrashRecord(readFile(QFile::decodeName(trash + "/info/50% done #1.wav.trashinfo")),
                                    "music/50% done #1.wav");
        }
        if (failure.message.isEmpty())
            return QStringLiteral("the delete reported success");
        // Only "foreign root" counts as having no trash: the user owns the file and its directory
        // but cannot create anything in the volume's root. Read-only and full volumes must give a
        // plain failure.
        if (failure.trashUnavailable != (setup == QStringLiteral("foreign root")))
            return QStringLiteral("the wrong kind of failure: ") + failure.message;
        // Deleting for good could not work there either: the failure is the volume's own.
        if (setup.startsWith(QStringLiteral("read-only")) &&
            !failure.message.contains(systemErrorText(EROFS)))
            return QStringLiteral("the message gives another reason: ") + failure.message;
        if (readFile(path) != "sound")
            return QStringLiteral("the file is not where it was");
        // A record written before the move failed would show up here.
        if (!trash.isEmpty() && (!entriesOf(QFile::decodeName(trash + "/files")).isEmpty() ||
                                 !entriesOf(QFile::decodeName(trash + "/info")).isEmpty()))
            return QStringLiteral("something was left in the trash");
        // The listing is compared as a whole and in order, so any new entry in the root fails the
        // check, such as a trash directory made and then not used.
        if (setup == QStringLiteral("foreign root") &&
            entriesOf(volume) != QStringList{QStringLiteral("lost+found"), QStringLiteral("music")})
            return QStringLiteral("the volume was changed: ") + entriesOf(volume).join(QLatin1Char(','));
        return {};
    });
}

void TrashTest::movesWhatItIsHanded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QByteArray>("recordedPath");

    // The recorded path must name the link itself, not the file it leads to.
    QTest::newRow("a link, not its target") << QByteArray("alias.wav") << true << QByteArray("alias.wav");
    // The bytes FF and FE do not occur in UTF-8, so each has to be escaped by its value.
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("take\xff\xfe.wav") << false << QByteArray("take%FF%FE.wav");
    // '#' becomes "%23" and the plain digit 2 follows it, hence "%232".
    QTest::newRow("spaces and a hash")
        << QByteArray("a take #2.wav") << false << QByteArray("a%20take%20%232.wav");
}

// All rows share one trash, and the checks expect each file there under its unchanged name. Every
// row therefore needs a name of its own, as a repeated one would be given a number.
void TrashTest::movesWhatItIsHanded()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, link);
    QFETCH(QByteArray, recordedPath);
    const QByteArray directory = QFile::encodeName(m_home->filePath(QStringLiteral("music")));
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("music"))));
    const QByteArray target =
        QFile::encodeName(m_home->createFile(QStringLiteral("music/target.wav"), "sound"));
    const QByteArray path = directory + '/' + name;
    // The link's target is relative, so the link stops resolving once it sits in the trash. The
    // other rows give the target a second name by a hard link, which leaves "target.wav" in place
    // when that name is moved.
    if (link)
        QCOMPARE(::symlink("target.wav", path.constData()), 0);
    else
        QVERIFY(::link(target.constData(), path.constData()) == 0); // Qt's names cannot hold the bytes

    m_trash.moveToTrash(decodeFileName(path));

    struct stat entry;
    // lstat() looks at the entry itself. A check that follows links would report the trashed link
    // as missing, because its target is not beside it there.
    QCOMPARE(::lstat(path.constData(), &entry), -1);
    const QByteArray trashed = trash() + "/files/" + name;
    QCOMPARE(::lstat(trashed.constData(), &entry), 0);
    QCOMPARE(S_ISLNK(entry.st_mode), link);
    QVERIFY(QFile::exists(QFile::decodeName(target)));
    const QByteArray contents = readRecord(trash() + "/info/" + name + ".trashinfo");
    QVERIFY2(contents.startsWith("[Trash Info]\n"), contents.constData());
    // The newlines on both sides make this match the whole line. The directory is inserted as it
    // stands, so it must not contain characters that would be escaped in a record.
    QVERIFY2(contents.contains("\nPath=" + directory + '/' + recordedPath + '\n'), contents.constData());
    QVERIFY2(contents.contains("\nDeletionDate="), contents.constData());
    // The target goes so that the next row starts by making its own in the shared directory.
    QVERIFY(QFile::remove(QFile::decodeName(target)));
}

void TrashTest::missingFileFailsWithoutARecord()
{
    const QByteArray path = QFile::encodeName(m_home->filePath(QStringLiteral("gone.wav")));
    try {
        m_trash.moveToTrash(decodeFileName(path));
        QFAIL("a missing file was reported trashed");
    } catch (const TrashUnavailableError& error) {
        // QFAIL returns from the function, so the check for a leftover record is reached only
        // after a plain error with the right message.
        QFAIL(qPrintable(QStringLiteral("reported as a trash that cannot take it: ") + error.message()));
    } catch (const PlatformError& error) {
        QCOMPARE(error.message(), systemErrorText(ENOENT));
    }
    // No record may remain for a file that was not there to be moved.
    QVERIFY(!QFile::exists(QFile::decodeName(trash() + "/info/gone.wav.trashinfo")));
}

CHIMLARK_TEST_MAIN(TrashTest)
#include "trashtest.moc"
