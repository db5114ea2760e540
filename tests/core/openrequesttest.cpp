// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/openrequest.h"

#include "testdir.h"
#include "testenvironment.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace chimlark::test {

//! What a drop opens: a folder, or a WAVE file by the same name rule the list and the rename use.
class OpenRequestTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row names one entry of the folder that openable() fills, except "missing.wav", which is
    // never made.
    void openable_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("openable");
        QTest::newRow("wave file") << QStringLiteral("a.wav") << true;
        QTest::newRow("upper case") << QStringLiteral("B.WAV") << true;
        QTest::newRow("mixed case") << QStringLiteral("c.Wav") << true;
        // Hidden names are not listed, but a drop names its file itself.
        QTest::newRow("only the suffix") << QStringLiteral(".wav") << true;
        QTest::newRow("link to a wave file") << QStringLiteral("link.wav") << true;
        QTest::newRow("folder") << QStringLiteral("folder") << true;
        // A folder opens whatever its name, so the suffix neither helps nor hinders it.
        QTest::newRow("folder named .wav") << QStringLiteral("folder.wav") << true;
        QTest::newRow("other file") << QStringLiteral("notes.txt") << false;
        QTest::newRow("wave suffix inside") << QStringLiteral("a.wav.txt") << false;
        // The suffix fits, but a pipe is no regular file, and opening one for reading can block
        // until a writer comes.
        QTest::newRow("pipe named .wav") << QStringLiteral("pipe.wav") << false;
        QTest::newRow("missing") << QStringLiteral("missing.wav") << false;
        QTest::newRow("dangling link") << QStringLiteral("dangling.wav") << false;
    }
    void openable()
    {
        QFETCH(QString, entry);
        QFETCH(bool, openable);
        // Built anew for every row, with all the entries, so that no row depends on another.
        TestDir dir;
        for (const char* name : {"a.wav", "B.WAV", "c.Wav", ".wav", "notes.txt", "a.wav.txt"})
            dir.createFile(QString::fromUtf8(name));
        dir.createDirectory(QStringLiteral("folder"));
        dir.createDirectory(QStringLiteral("folder.wav"));
        // The relative target is resolved from the folder that holds the link, not from the
        // working directory, so it reaches the a.wav made above.
        QCOMPARE(symlink("a.wav", QFile::encodeName(dir.filePath(QStringLiteral("link.wav"))).constData()),
                 0);
        // symlink() does not check its target, so it returns 0 here although "nowhere" does not
        // exist.
        QCOMPARE(
            symlink("nowhere", QFile::encodeName(dir.filePath(QStringLiteral("dangling.wav"))).constData()),
            0);
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.wav"))).constData(), 0644), 0);

        QCOMPARE(isOpenablePath(dir.filePath(entry)), openable);
    }

    // Paths refused for their form, with no folder set up. A relative path would depend on the
    // working directory of the process.
    void notOpenable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("relative") << QStringLiteral("a.wav");
        // "/tmp/" is five characters, so the NUL lands just before the 'a'. A C call would stop
        // there and see "/tmp/", a folder, while the whole text still ends in ".wav".
        QTest::newRow("NUL") << QStringLiteral("/tmp/a.wav").insert(5, QChar(0));
    }
    void notOpenable()
    {
        QFETCH(QString, path);
        QVERIFY(!isOpenablePath(path));
    }
};

} // namespace chimlark::test

CHIMLARK_CORE_TEST_MAIN(chimlark::test::OpenRequestTest)
#include "openrequesttest.moc"
