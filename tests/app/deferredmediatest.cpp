// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "deferredmedia.h"

#include "fakeservices.h"
#include "platformerror.h"
#include "posixfileservice.h"
#include "testdir.h"
#include "testmain.h"

#include <QTest>

using namespace chimlark;
using namespace chimlark::test;

//! The services of a program whose media module cannot be opened: this test's executable has none
//! beside it. Each must fail as the program's own failures do, and lose nothing.
class DeferredMediaTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutTheModuleAFileIsUnplayable();
    void withoutTheModuleDeleteFailsAndKeepsTheFile();
};

void DeferredMediaTest::withoutTheModuleAFileIsUnplayable()
{
    TestDir dir;
    const QString file = dir.createWave(QStringLiteral("tone.wav"));
    FakeBeep beep;
    DeferredSoundService sound(beep);
    sound.play(file);
    QCOMPARE(beep.count, 1);
    QCOMPARE(sound.formatSummary(file), QString());
    QVERIFY(!MediaLoader::instance().failure().isEmpty());
}

void DeferredMediaTest::withoutTheModuleDeleteFailsAndKeepsTheFile()
{
    TestDir dir;
    const QString file = dir.createWave(QStringLiteral("take 1.wav"));
    PosixFileService files(true, moveToTrashThroughModule);
    bool failed = false;
    try {
        files.remove(file);
    } catch (const TrashUnavailableError&) {
        QFAIL("a missing module must not offer to delete for good");
    } catch (const PlatformError& error) {
        failed = true;
        // The loader's own words, naming what is missing.
        QVERIFY2(error.message().contains(QStringLiteral("libchimlark32-media.so")),
                 qPrintable(error.message()));
    }
    QVERIFY(failed);
    QVERIFY(dir.exists(QStringLiteral("take 1.wav")));
}

CHIMLARK_TEST_MAIN(DeferredMediaTest)
#include "deferredmediatest.moc"
