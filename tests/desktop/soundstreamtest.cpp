// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// What the desktop's sound mixer shows of the program while it plays: run by
// scripts/with-desktop.sh under scripts/with-pulse.sh, the sound server read back with pactl.
#include "desktopsupport.h"
#include "testdir.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace chimlark::test;
using namespace std::chrono_literals;

namespace {

constexpr unsigned keyAltL = 0xffe9, keyW = 0x0077;

//! The program under test: CHIMLARK_TEST_PROGRAM where set (an older build, say), else the one built.
QString program()
{
    const QString chosen = qEnvironmentVariable("CHIMLARK_TEST_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(CHIMLARK_PROGRAM) : chosen;
}

//! The properties of each sink input or client (`what`) that the process owns.
QList<QJsonObject> ownedBy(const char* what, qint64 pid)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), QLatin1String(what)});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return {};
    QList<QJsonObject> owned;
    for (const QJsonValue entry : QJsonDocument::fromJson(pactl.readAllStandardOutput()).array()) {
        const QJsonObject properties = entry.toObject().value(QStringLiteral("properties")).toObject();
        if (properties.value(QStringLiteral("application.process.id")).toString() == QString::number(pid))
            owned.append(properties);
    }
    return owned;
}

QString describe(const QJsonObject& properties)
{
    return QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact));
}

} // namespace

class SoundStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playbackStreamCarriesTheProgramsName();
};

void SoundStreamTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("no private sound server (run under scripts/with-pulse.sh)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server (run under scripts/with-desktop.sh)");
}

void SoundStreamTest::playbackStreamCarriesTheProgramsName()
{
    TestDir dir;
    // Long enough to be seen playing, several times over.
    dir.createWave(QStringLiteral("music/tone.wav"), 1.0, 440, 48000);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess chimlark;
    chimlark.setProcessEnvironment(environment);
    chimlark.setProcessChannelMode(QProcess::ForwardedChannels);
    chimlark.start(program(), {dir.filePath(QStringLiteral("music"))});
    QVERIFY(chimlark.waitForStarted(5000));

    // Alt+W plays the selected file once the window has the focus; until then the key goes nowhere.
    XServer x;
    QVERIFY(x.isOpen());
    QList<QJsonObject> streams;
    for (int attempt = 0; attempt < 30 && streams.isEmpty(); ++attempt) {
        x.tap(keyW, {keyAltL});
        for (int i = 0; i < 10 && streams.isEmpty(); ++i) {
            QTest::qWait(30);
            streams = ownedBy("sink-inputs", chimlark.processId());
        }
    }
    const QList<QJsonObject> clients = ownedBy("clients", chimlark.processId());
    chimlark.terminate();
    if (!chimlark.waitForFinished(5000))
        chimlark.kill();

    QVERIFY2(!streams.isEmpty(), "the program's stream never reached the sound server");
    for (const QJsonObject& stream : streams) {
        QCOMPARE(stream.value(QStringLiteral("application.name")).toString(), QStringLiteral("Chimlark32"));
        QCOMPARE(stream.value(QStringLiteral("application.icon_name")).toString(),
                 QStringLiteral("chimlark32"));
        QVERIFY2(stream.value(QStringLiteral("media.role")).toString() == QStringLiteral("music"),
                 qPrintable(describe(stream)));
    }
    // Every connection of the program is named so in the mixer, the warning sound's too.
    QVERIFY(!clients.isEmpty());
    for (const QJsonObject& client : clients)
        QVERIFY2(client.value(QStringLiteral("application.name")).toString() == QStringLiteral("Chimlark32"),
                 qPrintable(describe(client)));
}

CHIMLARK_TEST_MAIN(SoundStreamTest)
#include "soundstreamtest.moc"
