// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/filenames.h"
#include "core/directoryscan.h"
#include "testenvironment.h"

#include <QFile>
#include <QTest>

namespace chimlark::test {

// Checks the functions that carry file names between raw bytes and QString text, mostly with a
// data table whose rows each run through one test body. encodeFileName must restore the very bytes
// from what decodeFileName gave, while displayFileName and logFileName make text for reading, in
// which different names may look alike. The later tests hold the suffix rule and the name pattern
// to one answer, and the desktop entry to WaveMimeTypes.
class FileNamesTest : public QObject
{
    Q_OBJECT

private slots:
    // Every byte string comes back unchanged, and names that differ stay different as text.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("take01.wav") << QStringLiteral("take01.wav");
        QTest::newRow("japanese") << QStringLiteral("録音テイク.wav").toUtf8()
                                  << QStringLiteral("録音テイク.wav");
        QTest::newRow("emoji") << QStringLiteral("🎵 beat.wav").toUtf8() << QStringLiteral("🎵 beat.wav");
        // The byte 0xff never occurs in UTF-8, so it is shown as one U+FFFD. The next row is valid
        // UTF-8 with the same shown text, so only the bytes tell the two apart.
        QTest::newRow("latin-1 byte") << QByteArray("a\xff.wav") << QStringLiteral("a\uFFFD.wav");
        QTest::newRow("U+FFFD spelt out") << QByteArray("a\xef\xbf\xbd.wav") << QStringLiteral("a\uFFFD.wav");
        // 0x5e is ASCII '^' and stays, while 0x98, 0x89 and 0xb9 fit no UTF-8 sequence here and
        // get one mark each.
        QTest::newRow("cp932") << QByteArray("\x98\x5e\x89\xb9.wav")
                               << QStringLiteral("\uFFFD^\uFFFD\uFFFD.wav");
        // Marks count bytes, not broken sequences: e3 81 lacks its third byte, yet gives two.
        QTest::newRow("truncated sequence")
            << QByteArray("a\xe3\x81.wav") << QStringLiteral("a\uFFFD\uFFFD.wav");
        // Read leniently, c0 af would give 0x2f, a '/', which separates folders in a path.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a\uFFFD\uFFFD");
        // These bytes would spell U+DC80, a lone low surrogate, which UTF-8 forbids.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xb2\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        // 4 << 18 plus 0x10 << 12 is 0x110000, one above the last code point.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("line feed") << QByteArray("a\nb.wav") << QStringLiteral("a\nb.wav");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = decodeFileName(bytes);
        // Encoding starts from the decoded name, not from the shown text, where marks have already
        // replaced the invalid bytes.
        QCOMPARE(encodeFileName(name), bytes);
        QCOMPARE(displayFileName(name), shown);
    }

    void lookAlikesStayApart()
    {
        const QString invalid = decodeFileName(QByteArray("a\xff.wav"));
        const QString spelt = decodeFileName(QByteArray("a\xef\xbf\xbd.wav"));
        QVERIFY(invalid != spelt);
        QCOMPARE(displayFileName(invalid), displayFileName(spelt));
    }

    void everyByteSurvives()
    {
        QByteArray all;
        // Starts at 1 because a POSIX name cannot hold NUL. In ascending order no lead byte is
        // followed by a continuation byte, so each byte from 0x80 up is invalid here.
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(encodeFileName(decodeFileName(all)), all);
    }

    void logNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QByteArray("50% done #1.wav") << QStringLiteral("50% done #1.wav");
        // The expected text holds a backslash and an n, two characters, so the name cannot start a
        // second line in a log.
        QTest::newRow("line feed") << QByteArray("a\n2 / fake.wav") << QStringLiteral("a\\n2 / fake.wav");
        QTest::newRow("carriage return") << QByteArray("a\r.wav") << QStringLiteral("a\\r.wav");
        QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("a\\tb");
        QTest::newRow("escape") << QByteArray("a\x1b[31m") << QStringLiteral("a\\x1b[31m");
        QTest::newRow("delete") << QByteArray("a\x7f") << QStringLiteral("a\\x7f");
        QTest::newRow("invalid byte") << QByteArray("a\xff") << QStringLiteral("a\uFFFD");
    }
    void logNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        QCOMPARE(logFileName(decodeFileName(bytes)), logged);
    }

    // The one rule of what a WAVE file is, and the list's pattern, which must agree with it on
    // every name the list can show (hidden names are the list's own concern).
    void waveNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wave");
        QTest::newRow("lower case") << QByteArray("take01.wav") << true;
        QTest::newRow("upper case") << QByteArray("TAKE01.WAV") << true;
        QTest::newRow("mixed case") << QByteArray("take01.Wav") << true;
        QTest::newRow("only the suffix") << QByteArray(".wav") << true;
        QTest::newRow("two suffixes") << QByteArray("a.wav.wav") << true;
        QTest::newRow("japanese") << QStringLiteral("録音.ＷＡＶ.wav").toUtf8() << true;
        QTest::newRow("invalid byte") << QByteArray("\xff.wav") << true;
        QTest::newRow("no dot") << QByteArray("wav") << false;
        QTest::newRow("dot missing") << QByteArray("takewav") << false;
        QTest::newRow("wave") << QByteArray("take.wave") << false;
        QTest::newRow("suffix inside") << QByteArray("take.wav.txt") << false;
        QTest::newRow("trailing space") << QByteArray("take.wav ") << false;
        // Full-width letters are other code points than ASCII ones, and ignoring case does not
        // make them equal.
        QTest::newRow("full-width suffix") << QStringLiteral("take.ＷＡＶ").toUtf8() << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void waveNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wave);
        const QString name = decodeFileName(bytes);
        QCOMPARE(hasWaveSuffix(name), wave);
        // The pattern is asked twice, with the decoded text and with the raw bytes, and both must
        // agree with hasWaveSuffix.
        const NamePattern pattern(wavePattern());
        QCOMPARE(pattern.matches(name), wave);
        QCOMPARE(pattern.matchesBytes(bytes.constData(), bytes.size()), wave);
    }

    // The desktop offers the program the files it lists: the entry names the same types.
    void desktopEntryTypes()
    {
        QFile entry(QStringLiteral(CHIMLARK_SOURCE_DIR "/data/chimlark32.desktop"));
        QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
        QStringList declared;
        for (const QByteArray& line : entry.readAll().split('\n')) {
            // "MimeType=" is nine characters, so mid(9) leaves the list of types. Skipping empty
            // parts drops the one after a closing semicolon.
            if (line.startsWith("MimeType="))
                declared = QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
        QStringList expected;
        for (const char* type : WaveMimeTypes)
            expected.append(QString::fromLatin1(type));
        // The lists are compared in order, so the entry must name the types in the same sequence
        // as WaveMimeTypes.
        QCOMPARE(declared, expected);
    }
};

} // namespace chimlark::test

CHIMLARK_CORE_TEST_MAIN(chimlark::test::FileNamesTest)
#include "filenamestest.moc"
