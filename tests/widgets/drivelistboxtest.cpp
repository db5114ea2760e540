// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/drivelistbox.h"

#include "core/platformerror.h"
#include "fakeservices.h"
#include "system/systemvolumeservice.h"
#include "testdir.h"
#include "testmain.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace chimlark;
using chimlark::test::FakeVolumes;
using chimlark::test::TestDir;

// Checks how a DriveListBox lists drives, finds the drive that holds a written path, and raises
// Change only when the selection moves to another drive. Most of it runs on FakeVolumes whose
// roots are real directories of a temporary tree, changed by the tests to make drives come, go or
// fail. The last two tests use the system's own volumes instead, one of them with a real bind
// mount. init() and cleanup() renew the tree, the volumes and the list around each function and
// data row.
class DriveListBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTheDrives();
    void setDriveSelectsTheHoldingDrive_data();
    void setDriveSelectsTheHoldingDrive();
    void unavailableDriveFails_data();
    void unavailableDriveFails();
    void userChoiceRaisesChange();
    void refreshKeepsSelection();
    void driveOfTakesLongestRoot_data();
    void driveOfTakesLongestRoot();
    void systemVolumes();
    void systemVolumesFollowMounts();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    std::unique_ptr<TestDir> m_dir;
    // Changed by the tests while the list is alive, which then has to see the new roots. It is
    // declared before m_drives and so outlives it.
    FakeVolumes m_volumes;
    std::unique_ptr<DriveListBox> m_drives;
};

void DriveListBoxTest::init()
{
    m_dir = std::make_unique<TestDir>();
    // D is a directory but no drive at first: the tests use it as a path without a drive of its
    // own, as a drive that appears later, and as a mount point.
    for (const char* directory : {"A/sub", "AB/x", "C", "D"})
        m_dir->createDirectory(QString::fromUtf8(directory));
    // Drops the roots and unavailable drives that an earlier test left in the shared member.
    m_volumes = FakeVolumes();
    // AB shares its first letter, and the text "A" as a prefix, with A.
    m_volumes.roots = QStringList{QStringLiteral("/"), path(QStringLiteral("A")), path(QStringLiteral("AB")),
                                  path(QStringLiteral("C"))};
    m_drives = std::make_unique<DriveListBox>(m_volumes);
}

void DriveListBoxTest::cleanup()
{
    m_drives.reset();
    m_dir.reset();
}

void DriveListBoxTest::listsTheDrives()
{
    // Listed once shown, not when made.
    m_drives->show();
    QCOMPARE(m_drives->count(), m_volumes.roots.size());
    // Each item carries its root as item data, and the items keep the order in which the volumes
    // name them.
    for (int i = 0; i < m_drives->count(); ++i)
        QCOMPARE(m_drives->itemData(i).toString(), m_volumes.roots.at(i));
    // The working directory (under /) is on the first drive.
    QCOMPARE(m_drives->Drive(), QStringLiteral("/"));
}

void DriveListBoxTest::setDriveSelectsTheHoldingDrive_data()
{
    QTest::addColumn<QString>("written"); // relative to the test directory, or absolute
    QTest::addColumn<QString>("expected");

    QTest::newRow("a root") << QStringLiteral("A") << QStringLiteral("A");
    QTest::newRow("a root with a separator") << QStringLiteral("A/") << QStringLiteral("A");
    QTest::newRow("a directory on it") << QStringLiteral("A/sub") << QStringLiteral("A");
    // The drive is found from the path alone, so the file need not exist.
    QTest::newRow("a file on it, missing") << QStringLiteral("A/sub/gone.wav") << QStringLiteral("A");
    QTest::newRow("the longer root") << QStringLiteral("AB/x") << QStringLiteral("AB");
    QTest::newRow("back to the system root") << QStringLiteral("/usr") << QStringLiteral("/");
    QTest::newRow("no drive of its own") << QStringLiteral("D") << QStringLiteral("/");
}

void DriveListBoxTest::setDriveSelectsTheHoldingDrive()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);
    // A leading slash marks a path to be taken as it is. That lets the rows name / and /usr next
    // to names relative to the test directory.
    const auto resolve = [this](const QString& p) { return p.startsWith(QLatin1Char('/')) ? p : path(p); };
    // Start from another drive so that the write is a change.
    m_drives->setDrive(path(QStringLiteral("C")));
    QSignalSpy changes(m_drives.get(), &DriveListBox::Change);
    QString driveInChange;
    connect(m_drives.get(), &DriveListBox::Change, this, [&] { driveInChange = m_drives->Drive(); });

    m_drives->setDrive(resolve(written));
    QCOMPARE(m_drives->Drive(), resolve(expected));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(driveInChange, resolve(expected));

    // The drive already selected: no change.
    m_drives->setDrive(resolve(written));
    // Writing a path inside the drive and writing its root both choose the drive already selected,
    // so the count stays at one.
    m_drives->setDrive(resolve(expected));
    QCOMPARE(changes.count(), 1);
}

void DriveListBoxTest::unavailableDriveFails_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("withoutSystemRoot");

    QTest::newRow("unavailable") << QStringLiteral("C/file") << false;
    QTest::newRow("held by no drive") << QStringLiteral("D") << true;
}

void DriveListBoxTest::unavailableDriveFails()
{
    QFETCH(QString, written);
    QFETCH(bool, withoutSystemRoot);
    m_volumes.unavailable.append(path(QStringLiteral("C")));
    if (withoutSystemRoot) {
        // Removing / leaves A, AB and C. Nothing then holds D, which would otherwise fall to the
        // system root. The list is made again so that it starts without that root.
        m_volumes.roots.removeFirst();
        m_drives = std::make_unique<DriveListBox>(m_volumes);
    }
    m_drives->setDrive(path(QStringLiteral("A")));
    QSignalSpy changes(m_drives.get(), &DriveListBox::Change);

    try {
        m_drives->setDrive(path(written));
        QFAIL("no error");
    } catch (const PlatformError& error) {
        QVERIFY(!error.message().isEmpty());
    }
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("A")));
    QCOMPARE(changes.count(), 0);
}

void DriveListBoxTest::userChoiceRaisesChange()
{
    m_drives->show();
    m_drives->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_drives.get()));
    m_drives->setFocus();
    QSignalSpy changes(m_drives.get(), &DriveListBox::Change);

    // The list starts on /, so one step down reaches A and the next AB. Each key press is one
    // change of drive and one Change.
    QTest::keyClick(m_drives.get(), Qt::Key_Down);
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("A")));
    QCOMPARE(changes.count(), 1);
    QTest::keyClick(m_drives.get(), Qt::Key_Down);
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("AB")));
    QCOMPARE(changes.count(), 2);
}

void DriveListBoxTest::refreshKeepsSelection()
{
    m_drives->setDrive(path(QStringLiteral("AB")));
    QSignalSpy changes(m_drives.get(), &DriveListBox::Change);

    // D goes in at index 1 and pushes AB from row 2 to row 3. The selection must follow the drive
    // and not the row number, which now belongs to A... and the count grows from four to five.
    m_volumes.roots.insert(1, path(QStringLiteral("D")));
    m_drives->refreshDrives();
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("AB")));
    QCOMPARE(m_drives->count(), 5);
    // A drive that went away stays selected until another is chosen.
    m_volumes.roots.removeAll(path(QStringLiteral("AB")));
    m_drives->refreshDrives();
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("AB")));
    QCOMPARE(changes.count(), 0);

    // A drive that appeared after the list was filled can be selected by a write.
    m_volumes.roots.append(path(QStringLiteral("A/sub")));
    // No refresh comes before this write, so setDrive() has to look for the new root itself.
    // A/sub/x lies under both A and A/sub, and the longer root wins.
    m_drives->setDrive(path(QStringLiteral("A/sub/x")));
    QCOMPARE(m_drives->Drive(), path(QStringLiteral("A/sub")));
    QCOMPARE(changes.count(), 1);
}

void DriveListBoxTest::driveOfTakesLongestRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");

    QTest::newRow("root itself") << QStringLiteral("A") << QStringLiteral("A");
    QTest::newRow("inside") << QStringLiteral("A/sub/deeper") << QStringLiteral("A");
    QTest::newRow("name prefix is not a path prefix") << QStringLiteral("AB") << QStringLiteral("AB");
    // ABC/x begins with the letters of both A and AB, but neither is a directory above it, so only
    // / is left.
    QTest::newRow("name prefix, deeper") << QStringLiteral("ABC/x") << QStringLiteral("/");
    QTest::newRow("dot-dot out of a drive") << QStringLiteral("A/../C/x") << QStringLiteral("C");
}

void DriveListBoxTest::driveOfTakesLongestRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    // The fetched column is also called path and hides the method, hence this->.
    const QString expected = drive == QStringLiteral("/") ? drive : this->path(drive);
    QCOMPARE(m_volumes.driveOf(this->path(path)), expected);
}

// The real volumes: / first, no pseudo or memory file systems, every entry a directory.
void DriveListBoxTest::systemVolumes()
{
    SystemVolumeService volumes;
    const QStringList drives = volumes.drives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), QStringLiteral("/"));
    // A set drops duplicates, so equal sizes mean that no drive is listed twice.
    QCOMPARE(QSet<QString>(drives.cbegin(), drives.cend()).size(), drives.size());
    const QList<QByteArray> pseudo{"tmpfs",    "devtmpfs", "proc",    "sysfs",      "overlay",
                                   "squashfs", "autofs",   "devpts",  "cgroup",     "cgroup2",
                                   "mqueue",   "debugfs",  "tracefs", "securityfs", "fusectl"};
    // The first entry, /, is spared the type check: it is listed whatever it is made of, and in a
    // container it is often an overlay.
    for (const QString& root : drives.mid(1)) {
        QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
        const QByteArray type = QStorageInfo(root).fileSystemType();
        QVERIFY2(!pseudo.contains(type), qPrintable(root + QLatin1Char(' ') + QString::fromLatin1(type)));
    }
    for (const char* notDrive : {"/proc", "/sys", "/dev", "/dev/shm", "/sys/fs/cgroup"})
        QVERIFY2(!drives.contains(QString::fromUtf8(notDrive)), notDrive);
    QVERIFY(volumes.isAvailable(QStringLiteral("/")));
    QVERIFY(!volumes.isAvailable(QStringLiteral("/proc")));
    QVERIFY(!volumes.isAvailable(QStringLiteral("/no/such/volume")));
    QCOMPARE(volumes.driveOf(QStringLiteral("/proc/self")), QStringLiteral("/"));

    // Through the list: / can be selected.
    DriveListBox list(volumes);
    list.setDrive(QStringLiteral("/usr"));
    // /usr can be a volume of its own on some systems, so the expected drive is asked of the
    // service and not fixed as /.
    QCOMPARE(list.Drive(), volumes.driveOf(QStringLiteral("/usr")));
}

// The mount table is kept between calls: a volume mounted or unmounted since is still seen at once,
// by the service and by the list when it opens.
void DriveListBoxTest::systemVolumesFollowMounts()
{
    SystemVolumeService volumes;
    DriveListBox list(volumes);
    const QString source = path(QStringLiteral("C"));
    const QString point = path(QStringLiteral("D"));
    QVERIFY(!volumes.drives().contains(point));
    // Before the mount, a path below D belongs to the drive that holds the whole test directory;
    // the same must be true again at the end.
    QCOMPARE(volumes.driveOf(point + QStringLiteral("/x")), volumes.driveOf(m_dir->path()));
    QCOMPARE(list.findData(point), -1);
    const QByteArray mountCommand =
        "mount --bind '" + source.toUtf8() + "' '" + point.toUtf8() + "' 2>/dev/null";
    // Without the right to mount there is nothing to observe, so the test is skipped and does not
    // fail.
    if (std::system(mountCommand.constData()) != 0)
        QSKIP("binding a directory needs the right to mount");
    // A failed check returns from the test at once. This guard then takes the mount away before
    // cleanup() removes the directory under it; done keeps it from unmounting a second time.
    struct Unmount
    {
        QByteArray point;
        bool done = false;
        ~Unmount()
        {
            if (!done)
                (void)std::system(("umount '" + point + "'").constData());
        }
    } unmount{point.toUtf8()};
    // A bound directory reports the file system of its source. Where the temporary directory is on
    // tmpfs that is no drive, so the checks for its appearance apply only to a device under /dev.
    if (QStorageInfo(point).device().startsWith("/dev/")) {
        QVERIFY(volumes.drives().contains(point));
        QVERIFY(volumes.isAvailable(point));
        QCOMPARE(volumes.driveOf(point + QStringLiteral("/x")), point);
        // Opening the popup is what makes the list read the drives again.
        list.showPopup();
        QVERIFY(list.findData(point) >= 0);
        list.hidePopup();
    }
    QCOMPARE(std::system(("umount '" + point.toUtf8() + "'").constData()), 0);
    unmount.done = true;
    QVERIFY(!volumes.drives().contains(point));
    QVERIFY(!volumes.isAvailable(point));
    QCOMPARE(volumes.driveOf(point + QStringLiteral("/x")), volumes.driveOf(m_dir->path()));
}

CHIMLARK_TEST_MAIN(DriveListBoxTest)
#include "drivelistboxtest.moc"
