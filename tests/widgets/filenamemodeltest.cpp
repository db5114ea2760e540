// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filenamemodel.h"

#include "core/filenames.h"
#include "core/platformerror.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::TestDir;

namespace {

// Makes the link or ends the whole run: qFatal() aborts, so no test goes on with a fixture that
// lacks its link.
void symlinkOrDie(const QString& target, const QString& link)
{
    // symlink() does not check that the target exists, which the dangling link in
    // listsWaveFilesOnly() relies on. The encoded temporaries live until the end of the full
    // expression, so both pointers stay valid for the call.
    if (symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        qFatal("cannot create the link %s", qPrintable(link));
}

QStringList names(const FileNameModel& model)
{
    return model.names().toStrings();
}

// followChanges() takes names as encoded bytes, while the test rows hold QStrings; this converts
// between them and keeps the order.
QList<QByteArray> bytesOf(const QStringList& names)
{
    QList<QByteArray> bytes;
    for (const QString& name : names)
        bytes.append(encodeFileName(name));
    return bytes;
}

} // namespace

//! The folder's names without a view: what is read, filtered, sorted and followed.
class FileNameModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each data row of
    // those that have rows.
    void init();
    void cleanup();

    void patternDoesNotDependOnHistory();
    void listsWaveFilesOnly();
    // Qt Test pairs a function with its rows by name: pattern_data() feeds pattern(),
    // follow_data() feeds follow(). Renaming one without the other breaks the pair.
    void pattern_data();
    void pattern();
    void follow_data();
    void follow();
    void followFailureLeavesNames();
    void offeredListingIsTakenOnce();

private:
    // Both are filled by init() and emptied by cleanup(), so nothing carries over from one test or
    // row to the next.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<FileNameModel> m_model;
};

void FileNameModelTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_model = std::make_unique<FileNameModel>();
    // Tests that do not set a pattern themselves, such as listsWaveFilesOnly(), rely on this one.
    m_model->setPattern(wavePattern());
}

void FileNameModelTest::cleanup()
{
    // The model goes before the directory it has read from.
    m_model.reset();
    m_dir.reset();
}

// The compiled form of a pattern must belong to the pattern: an empty pattern once matched every
// name or none, depending on which pattern had been matched before it.
void FileNameModelTest::patternDoesNotDependOnHistory()
{
    // Which answer the empty pattern gives is left open: the test records it, matches a different
    // pattern in between, and requires the same answer again.
    const NamePattern empty{QString()};
    const bool before = empty.matches(QStringLiteral("a.wav"));
    QVERIFY(NamePattern(QStringLiteral("t?ke.wav")).matches(QStringLiteral("take.wav")));
    QCOMPARE(empty.matches(QStringLiteral("a.wav")), before);
    QVERIFY(!NamePattern(QStringLiteral("t?ke.wav")).matches(QStringLiteral("a.wav")));
    // Matching ignores case: the lower case "a." must accept "A.WAV".
    QVERIFY(NamePattern(QStringLiteral("a.*")).matches(QStringLiteral("A.WAV")));
}

void FileNameModelTest::listsWaveFilesOnly()
{
    const QString wav = m_dir->createDirectory(QStringLiteral("wav"));
    // Written in the order the model must give, since the list is compared as it stands. Case does
    // not count (a, B, c), and digits compare as numbers: take02 and take2 come before take10,
    // where a plain character sort would put take10 ahead of take2.
    const QStringList listed{
        QStringLiteral("a.wav"),          QStringLiteral("B.WAV"),       QStringLiteral("c.Wav"),
        QStringLiteral("café.wav"),       QStringLiteral("d.wAv"),       QStringLiteral("ro.wav"),
        QStringLiteral("take02.wav"),     QStringLiteral("take2.wav"),   QStringLiteral("take10.wav"),
        QStringLiteral("with space.wav"), QStringLiteral("テイク1.wav"), QStringLiteral("🎵 song.wav")};
    for (const QString& name : listed)
        m_dir->createWave(QStringLiteral("wav/") + name);
    // A file without write permission must still be listed.
    chimlark::test::setMode(m_dir->filePath(QStringLiteral("wav/ro.wav")), 0444);
    // The target lies outside the listed folder and has no wave suffix, so link.wav can only be
    // listed for its own name together with the regular file it leads to.
    m_dir->createFile(QStringLiteral("target.bin"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("target.bin")), wav + QStringLiteral("/link.wav"));
    // Left out: hidden, other extensions, not regular files.
    m_dir->createWave(QStringLiteral("wav/.hidden.wav"));
    // Nothing but the suffix: the leading dot makes it a hidden name, although it ends in ".wav".
    m_dir->createWave(QStringLiteral("wav/.wav"));
    m_dir->createFile(QStringLiteral("wav/notes.txt"));
    // The suffix needs its dot; a file called just "wav" does not count.
    m_dir->createFile(QStringLiteral("wav/wav"));
    m_dir->createFile(QStringLiteral("wav/x.wave"));
    m_dir->createFile(QStringLiteral("wav/x.wav.txt"));
    // The name matches the pattern, so only the check of the file type can keep it out. The same
    // goes for dirlink.wav, dangling.wav and pipe.wav below.
    m_dir->createDirectory(QStringLiteral("wav/folder.wav"));
    m_dir->createDirectory(QStringLiteral("wav/.config"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("wav/folder.wav")), wav + QStringLiteral("/dirlink.wav"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("nowhere")), wav + QStringLiteral("/dangling.wav"));
    QCOMPARE(mkfifo(QFile::encodeName(wav + QStringLiteral("/pipe.wav")).constData(), 0644), 0);

    m_model->load(wav);

    QStringList expected = listed;
    // Index 5 is the sorted place of link.wav: after d.wAv at 4 and before ro.wav, which moves to
    // 6.
    expected.insert(5, QStringLiteral("link.wav"));
    QCOMPARE(names(*m_model), expected);
    QCOMPARE(m_model->rowCount(), expected.size());
    QCOMPARE(m_model->path(), wav);
    // Every name listed is a WAVE file by the one rule the open request and the rename check ask.
    for (const QString& name : std::as_const(expected))
        QVERIFY2(hasWaveSuffix(name), qPrintable(name));
}

void FileNameModelTest::pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    const QString take1 = QStringLiteral("take1.wav");
    const QString take2 = QStringLiteral("Take2.WAV");
    const QString take10 = QStringLiteral("take10.wav");
    const QString dotted = QStringLiteral("a.b.wav");
    const QString notes = QStringLiteral("notes.txt");
    const QString readme = QStringLiteral("readme");
    QTest::newRow("*.wav") << QStringLiteral("*.wav") << QStringList{dotted, take1, take2, take10};
    QTest::newRow("*.WAV") << QStringLiteral("*.WAV") << QStringList{dotted, take1, take2, take10};
    // A question mark stands for exactly one character, so take10.wav, with two after "take", is
    // not matched.
    QTest::newRow("take?.wav") << QStringLiteral("take?.wav") << QStringList{take1, take2};
    QTest::newRow("*") << QStringLiteral("*") << QStringList{dotted, notes, readme, take1, take2, take10};
    QTest::newRow("*1*") << QStringLiteral("*1*") << QStringList{take1, take10};
    // A pattern without wildcards must match the whole name, again without regard to case:
    // "README" finds readme.
    QTest::newRow("exact name") << QStringLiteral("README") << QStringList{readme};
    QTest::newRow("*.txt") << QStringLiteral("*.txt") << QStringList{notes};
    QTest::newRow("nothing") << QStringLiteral("*.mp3") << QStringList{};
}

void FileNameModelTest::pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    // Four of these six names are wave files, the count checked after the first load.
    for (const char* name : {"take1.wav", "Take2.WAV", "take10.wav", "a.b.wav", "notes.txt", "readme"})
        m_dir->createFile(QString::fromUtf8(name));
    m_model->load(m_dir->path());
    // Set after the load on purpose: the list must stay at the four names read under the pattern
    // from init() until load() runs again.
    m_model->setPattern(pattern);
    QCOMPARE(m_model->pattern().text(), pattern);
    // A new pattern is for the next read.
    QCOMPARE(names(*m_model).size(), 4);
    m_model->load(m_dir->path());
    QCOMPARE(names(*m_model), expected);

    // A second model with another pattern must not disturb this one.
    FileNameModel other;
    // This pattern matches three of the files, and the model using it loads between two loads of
    // m_model, so state shared between the two would show in the last comparison.
    other.setPattern(QStringLiteral("?ake*"));
    other.load(m_dir->path());
    m_model->load(m_dir->path());
    QCOMPARE(names(*m_model), expected);
}

// Both ways of following the disk, the whole folder read again or only the names that changed,
// come to the names the folder now holds, and say whether the list changed.
void FileNameModelTest::follow_data()
{
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("expected");

    const QString a = QStringLiteral("a.wav");
    const QString c = QStringLiteral("c.wav");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{a, c};
    QTest::newRow("wave added") << QStringList{QStringLiteral("b.wav")} << QStringList{}
                                << QStringList{a, QStringLiteral("b.wav"), c};
    QTest::newRow("upper case added") << QStringList{QStringLiteral("B.WAV")} << QStringList{}
                                      << QStringList{a, QStringLiteral("B.WAV"), c};
    // Created with c10 first, yet c9 must come before it, because 9 is less than 10. Both follow
    // c.wav.
    QTest::newRow("natural order") << QStringList{QStringLiteral("c10.wav"), QStringLiteral("c9.wav")}
                                   << QStringList{}
                                   << QStringList{a, c, QStringLiteral("c9.wav"), QStringLiteral("c10.wav")};
    QTest::newRow("wave removed") << QStringList{} << QStringList{a} << QStringList{c};
    QTest::newRow("all removed") << QStringList{} << QStringList{a, c} << QStringList{};
    QTest::newRow("added and removed")
        << QStringList{QStringLiteral("d.wav")} << QStringList{a} << QStringList{c, QStringLiteral("d.wav")};
    // From here on the folder changes but the list must not, so follow() expects the return value
    // false for these rows.
    QTest::newRow("other file added")
        << QStringList{QStringLiteral("b.txt")} << QStringList{} << QStringList{a, c};
    QTest::newRow("hidden wave added")
        << QStringList{QStringLiteral(".b.wav")} << QStringList{} << QStringList{a, c};
    QTest::newRow("other file removed")
        << QStringList{} << QStringList{QStringLiteral("notes.txt")} << QStringList{a, c};
}

void FileNameModelTest::follow()
{
    QFETCH(QStringList, created);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, expected);
    const QStringList before{QStringLiteral("a.wav"), QStringLiteral("c.wav")};

    // The first pass follows with followDisk(), the second with followChanges(). Each has its own
    // directory and model, because the files created and removed in one pass would spoil the start
    // of the next.
    for (const bool byName : {false, true}) {
        TestDir dir;
        for (const char* name : {"a.wav", "c.wav", "notes.txt"})
            dir.createFile(QString::fromUtf8(name));
        FileNameModel model;
        model.setPattern(wavePattern());
        model.load(dir.path());
        QCOMPARE(names(model), before);
        for (const QString& name : created)
            dir.createFile(name);
        for (const QString& name : removed)
            QVERIFY(QFile::remove(dir.filePath(name)));

        // Attached after load(), so that the signal of that first read is not counted.
        QSignalSpy reads(&model, &FileNameModel::reading);
        // Created and removed names go in as one list with no mark of which is which; the model
        // has to find out from the disk. For "added and removed" it gets d.wav and a.wav and must
        // end with c.wav and d.wav.
        const bool changed = byName ? model.followChanges(bytesOf(created + removed)) : model.followDisk();
        QCOMPARE(names(model), expected);
        QCOMPARE(changed, expected != before);
        // Only the read of the whole folder announces itself.
        QCOMPARE(reads.count(), byName ? 0 : 1);
        QCOMPARE(model.path(), dir.path());
    }
}

void FileNameModelTest::followFailureLeavesNames()
{
    m_dir->createFile(QStringLiteral("gone/a.wav"));
    const QString gone = m_dir->filePath(QStringLiteral("gone"));
    m_model->load(gone);
    // rmdir() removes only an empty folder, so the file has to go first.
    QVERIFY(QFile::remove(gone + QStringLiteral("/a.wav")));
    QVERIFY(QDir().rmdir(gone));

    QVERIFY_THROWS_EXCEPTION(PlatformError, m_model->followDisk());
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("a.wav")});
    // The named file is gone as well, which could pass for an ordinary removal. With the folder
    // itself missing the call must throw instead, and a.wav must stay in the list.
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_model->followChanges({"a.wav"}));
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("a.wav")});
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_model->load(gone));
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("a.wav")});
}

// The directory list hands over what it read: taken once, for its path and pattern only.
void FileNameModelTest::offeredListingIsTakenOnce()
{
    // Neither folder holds offered.wav, so the name in the list tells whether it came from the
    // offer or from the disk.
    m_dir->createFile(QStringLiteral("here/disk.wav"));
    m_dir->createFile(QStringLiteral("there/other.wav"));
    const QString here = m_dir->filePath(QStringLiteral("here"));
    const QString there = m_dir->filePath(QStringLiteral("there"));
    QSignalSpy reads(m_model.get(), &FileNameModel::reading);

    // The path fits but the pattern does not: the model has the wave pattern, so load() must read
    // the disk. This is read 1.
    m_model->offerListing(here, QStringLiteral("*.txt"),
                          NameList::fromStrings({QStringLiteral("offered.wav")}));
    m_model->load(here);
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("disk.wav")});

    m_model->offerListing(here, wavePattern(), NameList::fromStrings({QStringLiteral("offered.wav")}));
    // Loading another folder is read 2 and does not use up the offer made for the first one.
    m_model->load(there);
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("other.wav")});
    QCOMPARE(reads.count(), 2);
    // Path and pattern both fit now, so the offered names are taken without a read and the count
    // stays at 2.
    m_model->load(here);
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("offered.wav")});
    QCOMPARE(m_model->path(), here);
    QCOMPARE(reads.count(), 2);
    // The offer is spent, so the same call goes to the disk again, as read 3.
    m_model->load(here);
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("disk.wav")});
    QCOMPARE(reads.count(), 3);

    m_model->offerListing(here, wavePattern(), NameList::fromStrings({QStringLiteral("offered.wav")}));
    // Without this call the next load() would take the offer, as it did above.
    m_model->withdrawListing();
    m_model->load(here);
    QCOMPARE(names(*m_model), QStringList{QStringLiteral("disk.wav")});
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
CHIMLARK_TEST_MAIN(FileNameModelTest)
#include "filenamemodeltest.moc"
