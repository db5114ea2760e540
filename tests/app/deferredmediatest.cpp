// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/deferredmedia.h"

#include "core/platformerror.h"
#include "fakeservices.h"
#include "mainwindowfixture.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/filelistbox.h"
#include "widgets/widgettexts.h"

#include <QTest>
#include <QThread>

using namespace chimlark;
using namespace chimlark::test;

//! The services of a program whose media module cannot be opened: this test's executable has none
//! beside it. Each must fail as the program's own failures do, and lose nothing.
class DeferredMediaTest : public QObject
{
    Q_OBJECT

private slots:
    // First: the loader opens the module once per process.
    void theLoadingThreadHandsOverOnTheGuiThread();
    void withoutTheModuleAFileIsUnplayable();
    void withoutTheModuleDeleteFailsAndKeepsTheFile();
    void withoutTheModuleTooltipsShowTheName();
};

// Opened or not, the module is handed over by a call queued to the GUI thread, not polled for.
void DeferredMediaTest::theLoadingThreadHandsOverOnTheGuiThread()
{
    QObject receiver;
    int calls = 0;
    Qt::HANDLE thread = nullptr;
    MediaLoader::instance().openInBackground(&receiver, [&] {
        ++calls;
        thread = QThread::currentThreadId();
    });
    QCOMPARE(calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QCOMPARE(thread, QThread::currentThreadId());
    // Asked again, the loader is settled already and calls nothing more.
    MediaLoader::instance().openInBackground(&receiver, [&] { ++calls; });
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void DeferredMediaTest::withoutTheModuleAFileIsUnplayable()
{
    TestDir dir;
    const QString file = dir.createWave(QStringLiteral("tone.wav"));
    FakeBeep beep;
    DeferredSoundService sound(beep);
    sound.play(file);
    QCOMPARE(beep.count, 1);
    // Nothing is told of it, so that the list shows the name alone.
    QVERIFY(!DeferredFileFacts().describe(file).known);
    QVERIFY(!MediaLoader::instance().failure().isEmpty());
}

void DeferredMediaTest::withoutTheModuleDeleteFailsAndKeepsTheFile()
{
    TestDir dir;
    const QString file = dir.createWave(QStringLiteral("take 1.wav"));
    DeferredTrash trash;
    bool failed = false;
    try {
        trash.moveToTrash(file);
    } catch (const TrashUnavailableError&) {
        QFAIL("a missing module must not offer to delete for good");
    } catch (const PlatformError& error) {
        failed = true;
        // In the interface's language, naming what is missing; the loader's English stays on
        // standard error.
        const QString shown = errorText(error);
        QCOMPARE(shown, QStringLiteral("部品 libchimlark32-media.so を読み込めないため、ごみ箱に移せません"));
        QVERIFY2(!shown.contains(MediaLoader::instance().failure()), qPrintable(shown));
    }
    QVERIFY(failed);
    QVERIFY(dir.exists(QStringLiteral("take 1.wav")));
}

void DeferredMediaTest::withoutTheModuleTooltipsShowTheName()
{
    MainWindowFixture f;
    const QString music = f.dir.createDirectory(QStringLiteral("music"));
    f.dir.createWave(QStringLiteral("music/tone.wav"));
    f.dir.createFile(QStringLiteral("music/broken.wav"), "not a wave file");
    f.saveSetting(QStringLiteral("InitDirectory"), music);
    DeferredFileFacts facts;
    f.fakes->facts = &facts;
    frmChimlark32& w = f.start();
    const QAbstractItemModel& model = *w.filWave().model();
    QCOMPARE(model.rowCount(), 2);
    // Neither the format nor "unplayable": nothing is known, not even that.
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("broken.wav"));
    QCOMPARE(model.data(model.index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("tone.wav"));
    f.window.reset();
}

CHIMLARK_TEST_MAIN(DeferredMediaTest)
#include "deferredmediatest.moc"
