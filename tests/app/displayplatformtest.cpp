// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/displayplatform.h"
#include "testmain.h"

#include <QLoggingCategory>
#include <QTest>

using namespace chimlark;

namespace {

// Checks two things about starting up on a display: what displayPlatformFor answers for a table of
// session settings, and that DisplayConnectionGuard holds back Qt's messages until its scope ends.
// The table test needs no display state of its own, since the settings go in as plain arguments.
// The message test puts record in as Qt's message handler, which appends to the shared list
// g_received, so it clears the list first and puts the former handler back before comparing.
QStringList g_received;

// Keeps the category with the text, so that a message passed on under another category would be
// noticed: qWarning("second") is stored as "default: second". A null category gives an empty
// prefix.
void record(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    g_received.append(QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") +
                      text);
}

Q_LOGGING_CATEGORY(probeCategory, "chimlark.probe")

} // namespace

//! Which toolkit platform the program asks for in each kind of desktop session.
class DisplayPlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void platformForSession_data();
    void platformForSession();
    void theToolkitsWordsArePassedOnOnceADisplayIsReached();
};

void DisplayPlatformTest::platformForSession_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("expected");

    // An X display together with a sign of Wayland asks for both platforms, xcb first; Qt tries
    // such a list in order. The next two rows show that either sign, the session type or the
    // socket, is enough.
    QTest::newRow("GNOME on Wayland with XWayland")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray("xcb;wayland");
    QTest::newRow("Wayland session type only, with XWayland")
        << QByteArray() << QByteArray(":1") << QByteArray() << QByteArray("wayland")
        << QByteArray("xcb;wayland");
    QTest::newRow("Wayland socket only, with XWayland")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland-1") << QByteArray()
        << QByteArray("xcb;wayland");
    QTest::newRow("Wayland alone") << QByteArray() << QByteArray() << QByteArray("wayland-0")
                                   << QByteArray("wayland") << QByteArray();
    QTest::newRow("X11 alone") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("x11")
                               << QByteArray();
    // Same session as the first row but for the choice, which alone turns the answer from
    // "xcb;wayland" to empty.
    QTest::newRow("user chose Wayland") << QByteArray("wayland") << QByteArray(":0")
                                        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("user chose offscreen") << QByteArray("offscreen") << QByteArray(":0")
                                          << QByteArray("wayland-0") << QByteArray() << QByteArray();
    QTest::newRow("nothing at all") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                    << QByteArray();
}

void DisplayPlatformTest::platformForSession()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, expected);
    QCOMPARE(displayPlatformFor({.chosenPlatform = chosen,
                                 .display = display,
                                 .waylandDisplay = wayland,
                                 .sessionType = session}),
             expected);
}

// While the display is looked for the toolkit's words are held back, so that a missing display
// is told in one line; reached, they are passed on as they came, none lost.
void DisplayPlatformTest::theToolkitsWordsArePassedOnOnceADisplayIsReached()
{
    g_received.clear();
    // record goes in before the guard is made. Installed afterwards it would receive the messages
    // directly, and the list would not be empty inside the scope.
    const QtMessageHandler before = qInstallMessageHandler(record);
    {
        const DisplayConnectionGuard guard(QStringLiteral("no display"));
        qCWarning(probeCategory, "first");
        qWarning("second");
        QVERIFY(g_received.isEmpty());
    }
    qWarning("after");
    qInstallMessageHandler(before);
    // The order counts too: the two held messages come first, as they were sent, then the one sent
    // after the scope.
    QCOMPARE(g_received, (QStringList{QStringLiteral("chimlark.probe: first"),
                                      QStringLiteral("default: second"), QStringLiteral("default: after")}));
}

CHIMLARK_TEST_MAIN(DisplayPlatformTest)
#include "displayplatformtest.moc"
