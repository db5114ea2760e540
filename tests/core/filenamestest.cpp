// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/filenames.h"
#include "testenvironment.h"

#include <QTest>

namespace chimlark::test {

// Checks the conversions between raw file name bytes and text: decoding must lose nothing, while
// the display and log forms may.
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
        // 0xFF never occurs in valid UTF-8, so it is shown as one replacement character.
        QTest::newRow("latin-1 byte") << QByteArray("a\xff.wav") << QStringLiteral("a\uFFFD.wav");
        // These three bytes are the valid UTF-8 form of U+FFFD itself, so this name looks just
        // like the one above.
        QTest::newRow("U+FFFD spelt out") << QByteArray("a\xef\xbf\xbd.wav") << QStringLiteral("a\uFFFD.wav");
        // 0x5E is a plain ASCII caret and stays; the three bytes around it are invalid and are
        // replaced one by one.
        QTest::newRow("cp932") << QByteArray("\x98\x5e\x89\xb9.wav")
                               << QStringLiteral("\uFFFD^\uFFFD\uFFFD.wav");
        // A third byte is missing, and each of the two present gets its own replacement.
        QTest::newRow("truncated sequence")
            << QByteArray("a\xe3\x81.wav") << QStringLiteral("a\uFFFD\uFFFD.wav");
        // An overlong spelling of the slash must not turn into a path separator.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a\uFFFD\uFFFD");
        // Would decode to the surrogate U+DC80, which UTF-8 does not allow.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xb2\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        // Would be U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("line feed") << QByteArray("a\nb.wav") << QStringLiteral("a\nb.wav");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // Encoding starts from the decoded name, never from the displayed one, which no longer
        // holds the invalid bytes.
        const QString name = decodeFileName(bytes);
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

    // Zero is left out because a file name cannot contain it. In rising order no lead byte is
    // followed by a continuation byte, so everything from 0x80 up is invalid.
    void everyByteSurvives()
    {
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(encodeFileName(decodeFileName(all)), all);
    }

    void logNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QByteArray("50% done #1.wav") << QStringLiteral("50% done #1.wav");
        // Unescaped, the part after the line feed would read as a log entry of its own.
        QTest::newRow("line feed") << QByteArray("a\n2 / fake.wav") << QStringLiteral("a\\n2 / fake.wav");
        QTest::newRow("carriage return") << QByteArray("a\r.wav") << QStringLiteral("a\\r.wav");
        QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("a\\tb");
        // Control characters without a short escape are written as two hexadecimal digits.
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
};

} // namespace chimlark::test

CHIMLARK_CORE_TEST_MAIN(chimlark::test::FileNamesTest)
#include "filenamestest.moc"
