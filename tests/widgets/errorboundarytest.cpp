// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/errorboundary.h"

#include "core/platformerror.h"
#include "fakeservices.h"
#include "services/messageboxservice.h"
#include "testmain.h"
#include "widgets/widgettexts.h"

#include <stdexcept>

using namespace chimlark;
using chimlark::test::FakeMessageBox;

namespace {

enum class Raised
{
    Nothing,
    Platform,
    Library
};

} // namespace

Q_DECLARE_METATYPE(Raised)
Q_DECLARE_METATYPE(PlatformError::Code)

class ErrorBoundaryTest : public QObject
{
    Q_OBJECT

private slots:
    void showingErrors_data()
    {
        QTest::addColumn<Raised>("raised");
        QTest::addColumn<QString>("text");
        QTest::newRow("no error") << Raised::Nothing << QString();
        QTest::newRow("system message") << Raised::Platform << systemErrorText(ENOSPC);
        // A name that is not UTF-8 is held as lone surrogates: only the message itself keeps it.
        QTest::newRow("message naming bytes")
            << Raised::Platform
            << QStringLiteral("take") + QChar(0xDC00 + 0xFF) + QStringLiteral(".wav: 見つかりません");
        QTest::newRow("library error") << Raised::Library << QStringLiteral("vector::reserve");
    }

    // The work's error goes no further: it is shown in an OK box with its own text.
    void showingErrors()
    {
        QFETCH(Raised, raised);
        QFETCH(QString, text);
        FakeMessageBox messages;
        bool after = false;
        const bool succeeded = chimlark::showingErrors(messages, [&] {
            if (raised == Raised::Platform)
                throw PlatformError(text);
            if (raised == Raised::Library)
                throw std::length_error(text.toStdString());
            after = true;
        });
        QCOMPARE(succeeded, raised == Raised::Nothing);
        QCOMPARE(after, raised == Raised::Nothing);
        if (raised == Raised::Nothing) {
            QVERIFY(messages.shown.isEmpty());
            return;
        }
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().prompt, text);
        QCOMPARE(messages.shown.first().style, MessageBoxService::OkOnly);
        QCOMPARE(messages.shown.first().title, MessageBoxService::defaultTitle());
    }

    void controlErrors_data()
    {
        using Code = PlatformError::Code;
        QTest::addColumn<Code>("code");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid property value")
            << Code::InvalidPropertyValue << QString() << QStringLiteral("プロパティの値が不正です。");
        QTest::newRow("overflow") << Code::Overflow << QString()
                                  << QStringLiteral("オーバーフローしました。");
        QTest::newRow("path not found") << Code::PathNotFound << QStringLiteral("/music/録音")
                                        << QStringLiteral("パスが見つかりません。: /music/録音");
        // A byte that was not UTF-8 shows as U+FFFD, as in every other text naming a file.
        QTest::newRow("path not found, naming bytes")
            << Code::PathNotFound << QStringLiteral("/music/take") + QChar(0xDC00 + 0xFF)
            << QStringLiteral("パスが見つかりません。: /music/take") + QChar(0xFFFD);
        QTest::newRow("device unavailable") << Code::DeviceUnavailable << QStringLiteral("/media/card")
                                            << QStringLiteral("デバイスが準備されていません。: /media/card");
    }

    // A control operation's error carries a code and a name; the box words it in the toolkit's
    // language, and the log keeps a plain name of the code.
    void controlErrors()
    {
        QFETCH(PlatformError::Code, code);
        QFETCH(QString, subject);
        QFETCH(QString, text);
        const PlatformError error(code, subject);
        FakeMessageBox messages;
        QVERIFY(!chimlark::showingErrors(messages, [&] { throw error; }));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().prompt, text);
        QCOMPARE(errorText(error), text);
        QCOMPARE(error.subject(), subject);
        QVERIFY(!error.message().isEmpty());
        QVERIFY(!error.message().contains(text));
    }
};

CHIMLARK_TEST_MAIN(ErrorBoundaryTest)
#include "errorboundarytest.moc"
