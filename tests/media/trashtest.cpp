// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "media/trash.h"
#include "core/platformerror.h"
#include "services/fileservice.h"
#include "testdir.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::TestDir;

namespace {

QByteArray readRecord(const QByteArray& path)
{
    QByteArray contents;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, got);
    if (fd >= 0)
        ::close(fd);
    return contents;
}

} // namespace

//! The trash on its own, without the file service's checks in front of it: what it is handed is
//! what it moves.
class TrashTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void movesWhatItIsHanded_data();
    void movesWhatItIsHanded();
    void missingFileFailsWithoutARecord();

private:
    QByteArray trash() const { return QFile::encodeName(m_dir->filePath(QStringLiteral("data/Trash"))); }

    std::unique_ptr<TestDir> m_dir;
};

void TrashTest::initTestCase()
{
    m_dir = std::make_unique<TestDir>();
    // GLib reads it once, at its first use: one trash for the whole run, each case its own names.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

void TrashTest::movesWhatItIsHanded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QByteArray>("recordedPath");

    QTest::newRow("a link, not its target") << QByteArray("alias.wav") << true << QByteArray("alias.wav");
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("take\xff\xfe.wav") << false << QByteArray("take%FF%FE.wav");
    QTest::newRow("spaces and a hash")
        << QByteArray("a take #2.wav") << false << QByteArray("a%20take%20%232.wav");
}

void TrashTest::movesWhatItIsHanded()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, link);
    QFETCH(QByteArray, recordedPath);
    const QByteArray directory = QFile::encodeName(m_dir->filePath(QStringLiteral("music")));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("music"))));
    const QByteArray target =
        QFile::encodeName(m_dir->createFile(QStringLiteral("music/target.wav"), "sound"));
    const QByteArray path = directory + '/' + name;
    if (link)
        QCOMPARE(::symlink("target.wav", path.constData()), 0);
    else
        QVERIFY(::link(target.constData(), path.constData()) == 0); // Qt's names cannot hold the bytes

    moveToTrash(path);

    struct stat entry;
    QCOMPARE(::lstat(path.constData(), &entry), -1);
    const QByteArray trashed = trash() + "/files/" + name;
    QCOMPARE(::lstat(trashed.constData(), &entry), 0);
    QCOMPARE(S_ISLNK(entry.st_mode), link);
    QVERIFY(QFile::exists(QFile::decodeName(target)));
    const QByteArray contents = readRecord(trash() + "/info/" + name + ".trashinfo");
    QVERIFY2(contents.startsWith("[Trash Info]\n"), contents.constData());
    QVERIFY2(contents.contains("\nPath=" + directory + '/' + recordedPath + '\n'), contents.constData());
    QVERIFY2(contents.contains("\nDeletionDate="), contents.constData());
    QVERIFY(QFile::remove(QFile::decodeName(target)));
}

void TrashTest::missingFileFailsWithoutARecord()
{
    const QByteArray path = QFile::encodeName(m_dir->filePath(QStringLiteral("gone.wav")));
    try {
        moveToTrash(path);
        QFAIL("a missing file was reported trashed");
    } catch (const TrashUnavailableError& error) {
        QFAIL(qPrintable(QStringLiteral("reported as a trash that cannot take it: ") + error.message()));
    } catch (const PlatformError& error) {
        QCOMPARE(error.message(), systemErrorText(ENOENT));
    }
    QVERIFY(!QFile::exists(QFile::decodeName(trash() + "/info/gone.wav.trashinfo")));
}

CHIMLARK_TEST_MAIN(TrashTest)
#include "trashtest.moc"
