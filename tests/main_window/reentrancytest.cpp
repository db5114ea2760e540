// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "commands/frmcopyprogress.h"
#include "core/filenames.h"
#include "core/fileuri.h"
#include "core/folderwatch.h"
#include "core/terminationsignals.h"
#include "gatedfileservice.h"
#include "testmain.h"
#include "widgets/backgroundwork.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

enum class Event
{
    FolderChange,
    PathChange,
    CloseRequest,
    Drop,
    Termination
};

enum class Job
{
    Scan,
    Copy
};

// Behind the program's back, through the system itself, as another program would.
void writeWave(const QString& path)
{
    const QByteArray bytes = waveBytes(0.05, 440, 8000);
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

QStringList listed(const FileListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names.append(list.List(i));
    return names;
}

//! Waits until every call queued so far has been delivered, in whatever event loop runs.
void deliverQueued()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&] { reached = true; }, Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor([&] { return reached; }));
}

//! Counts the events of one type that reach an object past the program's own filters.
class Arrivals : public QObject
{
public:
    Arrivals(QObject* target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

constexpr int Settled = 5000; // far beyond the 200 ms gathering, for a loaded machine

} // namespace

//! What arrives while a job's nested event loop runs waits until the job has ended.
class ReentrancyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void heldUntilTheJobEnds_data();
    void heldUntilTheJobEnds();
    void pathChangesDuringTheWatchsAddLeaveItRight();
    void changesWhileTheWatchIsAddedAreTold();
    void theWindowDrawsWhileTheSavedFolderIsRead();

private:
    frmChimlark32& start();
    QString big(const QString& name = {}) const
    {
        return name.isEmpty() ? m_big : m_big + QLatin1Char('/') + name;
    }

    TestDir m_shared;
    QString m_big;
    std::unique_ptr<MainWindowFixture> m_f;
    GatedFileService* m_gate = nullptr;
};

// Big enough for the list's read and even for adding its watch to run as jobs: long names, since
// the size of the folder counts, not the number of its entries.
void ReentrancyTest::initTestCase()
{
    m_big = m_shared.createDirectory(QStringLiteral("big"));
    const QByteArray base = encodeFileName(m_big) + '/' + QByteArray(240, 'n');
    for (int i = 0; i < 18000; ++i) {
        const int fd =
            ::open((base + QByteArray::number(i) + ".txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    writeWave(big(QStringLiteral("a.wav")));
    writeWave(big(QStringLiteral("b.wav")));
    if (isSmallDirectory(m_big, 4 * 1024 * 1024))
        QSKIP("this file system does not make a folder big by its names' length");
}

void ReentrancyTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_gate = &GatedFileService::insertInto(m_f->fakes->files);
    m_f->saveSetting(QStringLiteral("InitDirectory"), m_big);
    m_f->saveSetting(QStringLiteral("CopyDirectory"), m_f->dir.createDirectory(QStringLiteral("dest")));
}

void ReentrancyTest::cleanup()
{
    m_f.reset();
    for (const char* name : {"0new.wav", "new.wav"})
        ::unlink((encodeFileName(m_big) + '/' + name).constData());
}

frmChimlark32& ReentrancyTest::start()
{
    frmChimlark32& w = m_f->start();
    // The watch of a folder this big is added in a job of its own, once the window shows.
    if (!QTest::qWaitFor([&] { return w.folderWatch().isWatching(); }, Settled))
        qWarning("the shown folder is not watched");
    return w;
}

void ReentrancyTest::heldUntilTheJobEnds_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<Job>("job");
    // The list reads its big folder again, as after a delete or a rename; a copy is held by its
    // gate. Termination comes last, the copy's row first: the request to end stays for the rest of
    // the process, and a copy started after it would stop before the gate could hold it.
    QTest::newRow("folder change, scan") << Event::FolderChange << Job::Scan;
    QTest::newRow("folder change, copy") << Event::FolderChange << Job::Copy;
    QTest::newRow("path change, scan") << Event::PathChange << Job::Scan;
    QTest::newRow("path change, copy") << Event::PathChange << Job::Copy;
    QTest::newRow("close request, scan") << Event::CloseRequest << Job::Scan;
    QTest::newRow("close request, copy") << Event::CloseRequest << Job::Copy;
    QTest::newRow("drop, scan") << Event::Drop << Job::Scan;
    QTest::newRow("drop, copy") << Event::Drop << Job::Copy;
    QTest::newRow("termination, copy") << Event::Termination << Job::Copy;
    QTest::newRow("termination, scan") << Event::Termination << Job::Scan;
}

// Each event is delivered inside the job's loop, to where it enters the program, and does
// nothing there; once the job has ended it takes effect, once.
void ReentrancyTest::heldUntilTheJobEnds()
{
    QFETCH(Event, event);
    QFETCH(Job, job);
    const QString other = m_f->dir.createDirectory(QStringLiteral("other"));
    writeWave(other + QStringLiteral("/x.wav"));
    TerminationSignals termination;
    frmChimlark32& w = start();
    w.closeOnTermination(termination);
    QVERIFY(w.folderWatch().isWatching());
    w.filWave().setListIndex(0);
    if (event == Event::PathChange)
        w.folderWatch().setFolder(QString());

    QSignalSpy unloaded(&w, &frmChimlark32::Unloaded);
    QSignalSpy changed(&w.folderWatch(), &FolderWatch::Changed);
    QSignalSpy received(&termination, &TerminationSignals::received);
    Arrivals closes(w.windowHandle(), QEvent::Close);
    Arrivals drops(&w, QEvent::Drop);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), fileUri(other) + "\r\n");

    bool acted = false;
    bool insideJob = false;
    bool tookEffect = true;
    bool dragAccepted = false;
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (acted || !isJobRunning() || (job == Job::Copy && !m_gate->holding))
            return;
        acted = true;
        insideJob = true;
        switch (event) {
        case Event::FolderChange:
            writeWave(big(QStringLiteral("0new.wav")));
            QVERIFY(QTest::qWaitFor([&] { return changed.size() > 0; }, Settled));
            tookEffect = listed(w.filWave()).contains(QStringLiteral("0new.wav"));
            break;
        case Event::PathChange:
            emit w.filWave().PathChange();
            deliverQueued();
            tookEffect = !w.folderWatch().folder().isEmpty();
            break;
        case Event::CloseRequest:
            w.windowHandle()->close();
            tookEffect = closes.count > 0 || unloaded.size() > 0 || !w.isVisible();
            break;
        case Event::Drop: {
            const QPoint at = w.rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(w.windowHandle(), &enter);
            dragAccepted = enter.isAccepted();
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(w.windowHandle(), &drop);
            dragAccepted = dragAccepted && drop.isAccepted();
            tookEffect = drops.count > 0 || w.dirWave().Path() == other;
            break;
        }
        case Event::Termination:
            QCOMPARE(::raise(SIGTERM), 0);
            QVERIFY(QTest::qWaitFor([&] { return received.size() > 0; }, Settled));
            deliverQueued();
            tookEffect = unloaded.size() > 0 || !w.isVisible();
            break;
        }
        insideJob = insideJob && isJobRunning();
        m_gate->released = true;
    });
    inside.start(1);
    if (job == Job::Copy) {
        m_gate->held = true;
        w.cmdCopy().click();
    } else {
        w.filWave().Refresh();
    }
    inside.stop();

    QVERIFY(acted);
    QVERIFY(insideJob);
    QVERIFY2(!tookEffect, "took effect inside the job");
    switch (event) {
    case Event::FolderChange:
        QTRY_VERIFY_WITH_TIMEOUT(listed(w.filWave()).contains(QStringLiteral("0new.wav")), Settled);
        QCOMPARE(listed(w.filWave()).count(QStringLiteral("0new.wav")), 1);
        break;
    case Event::PathChange:
        QTRY_COMPARE_WITH_TIMEOUT(w.folderWatch().folder(), m_big, Settled);
        QVERIFY(w.folderWatch().isWatching());
        break;
    case Event::CloseRequest:
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, Settled);
        QVERIFY(!w.isVisible());
        QCOMPARE(m_f->savedSetting(QStringLiteral("InitDirectory")), m_big);
        break;
    case Event::Drop:
        QVERIFY(dragAccepted);
        QTRY_COMPARE_WITH_TIMEOUT(w.dirWave().Path(), other, Settled);
        QCOMPARE(listed(w.filWave()), QStringList{QStringLiteral("x.wav")});
        break;
    case Event::Termination:
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, Settled);
        QCOMPARE(received.size(), 1);
        QVERIFY(!w.isVisible());
        break;
    }
    if (job == Job::Copy) {
        QCOMPARE(m_gate->copies.load(), 1);
        // The copy is done, but where the program was asked to end: that stops it at once.
        const QString copied = m_f->dir.filePath(QStringLiteral("dest/a.wav"));
        QCOMPARE(QFile::exists(copied), event != Event::Termination);
        QCOMPARE(w.txtMessage().Text().isEmpty(), event == Event::Termination);
    }
    // Once, and nothing else: whatever is still on its way changes nothing.
    deliverQueued();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool closing = event == Event::CloseRequest || event == Event::Termination;
    QCOMPARE(unloaded.size(), closing ? 1 : 0);
    QCOMPARE(closes.count, closing ? 1 : 0);
    QCOMPARE(drops.count, event == Event::Drop ? 1 : 0);
}

// Path changes come inside the loop that adds the shown folder's watch, the folder being replaced
// by another of its name meanwhile: the watch that the loop then takes must not be that of the
// folder moved away.
void ReentrancyTest::pathChangesDuringTheWatchsAddLeaveItRight()
{
    const QString elsewhere = m_f->dir.createDirectory(QStringLiteral("elsewhere"));
    writeWave(elsewhere + QStringLiteral("/e.wav"));
    const QString moved = m_big + QStringLiteral(".old");
    // The big folder is put back for the other tests, whatever happens here.
    const auto putBack = qScopeGuard([&] {
        m_f.reset();
        if (!QFileInfo::exists(moved))
            return;
        for (const char* name : {"a.wav", "new.wav"})
            ::unlink((encodeFileName(m_big) + '/' + name).constData());
        ::rmdir(encodeFileName(m_big).constData());
        std::rename(encodeFileName(moved).constData(), encodeFileName(m_big).constData());
    });
    frmChimlark32& w = m_f->create();
    std::atomic<bool> added = false;
    bool interfered = false;
    w.folderWatch().setWorkRunner([&](const std::function<void()>& add) {
        if (interfered) {
            runDirectoryWork(add);
            return;
        }
        interfered = true;
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitFor([&] { return added.load(); }));
            w.filWave().setPath(elsewhere);
            deliverQueued();
            QCOMPARE(std::rename(encodeFileName(m_big).constData(), encodeFileName(moved).constData()), 0);
            QCOMPARE(::mkdir(encodeFileName(m_big).constData(), 0755), 0);
            writeWave(big(QStringLiteral("a.wav")));
            w.filWave().setPath(m_big);
            deliverQueued();
        });
        runDirectoryWork([&] {
            add();
            added = true;
        });
    });
    w.Load();
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(interfered && !isJobRunning() && w.folderWatch().isWatching(), Settled);
    QVERIFY(QFileInfo::exists(moved));
    writeWave(big(QStringLiteral("new.wav")));
    QTRY_COMPARE_WITH_TIMEOUT(listed(w.filWave()),
                              (QStringList{QStringLiteral("a.wav"), QStringLiteral("new.wav")}), Settled);
}

// What happens in the folder while the watch of a big folder is being added (the runner's loop
// runs meanwhile) is told once the watch is known.
void ReentrancyTest::changesWhileTheWatchIsAddedAreTold()
{
    FolderWatch watch;
    watch.setWorkRunner([&](const std::function<void()>& add) {
        add();
        writeWave(big(QStringLiteral("0new.wav")));
        // As the loop of a job delivers what is ready.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    });
    QSignalSpy changed(&watch, &FolderWatch::Changed);
    watch.setFolder(m_big);
    QVERIFY(watch.isWatching());
    QVERIFY(changed.wait(Settled));
    const FolderChanges changes = watch.takeChanges();
    QCOMPARE(changes.folder, m_big);
    QVERIFY(!changes.whole);
    QCOMPARE(changes.names, QList<QByteArray>{QByteArray("0new.wav")});
}

// Shown before the saved folder is read, the window draws first, its lists empty and its file
// commands off; a press meanwhile is discarded and a close held until the list has filled, the
// folder then saved as ever.
void ReentrancyTest::theWindowDrawsWhileTheSavedFolderIsRead()
{
    frmChimlark32& w = m_f->create();
    w.setShowBeforeListing(true);
    QSignalSpy unloaded(&w, &frmChimlark32::Unloaded);
    struct AtPaint
    {
        bool painted = false;
        bool held = false;
        int listed = -1;
        bool wave = true;
        bool copy = true;
    } atPaint;
    Arrivals paints(&w, QEvent::Paint);
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (atPaint.painted || paints.count == 0)
            return;
        atPaint = {.painted = true,
                   .held = isJobRunning(),
                   .listed = w.filWave().ListCount(),
                   .wave = w.cmdWave().isEnabled(),
                   .copy = w.cmdCopy().isEnabled()};
        QTest::keyClick(&w.cmdExit(), Qt::Key_Space);
        w.windowHandle()->close();
    });
    inside.start(0);
    w.Load();
    inside.stop();

    QVERIFY(atPaint.painted);
    QVERIFY(atPaint.held);
    QCOMPARE(atPaint.listed, 0);
    QVERIFY(!atPaint.wave);
    QVERIFY(!atPaint.copy);
    QCOMPARE(w.filWave().ListCount(), 2);
    QCOMPARE(w.filWave().ListIndex(), 0);
    QCOMPARE(unloaded.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, Settled);
    QCOMPARE(m_f->savedSetting(QStringLiteral("InitDirectory")), m_big);
}

CHIMLARK_TEST_MAIN(ReentrancyTest)
#include "reentrancytest.moc"
