// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// What the copy command tells assistive technology, read where the toolkit tells it: on a real X
// server with an accessibility bus (the offscreen platform has no accessibility at all). Run by
// scripts/with-desktop.sh under scripts/with-atspi.sh; the events are caught in the process.
#include "commandfixture.h"

#include "commands/frmcopyprogress.h"
#include "gatedfileservice.h"
#include "mainwindowfixture.h"
#include "testmain.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! An event as assistive technology would have been told of it, read while its object lived.
struct Told
{
    QAccessible::Event type;
    const QObject* object;
    bool fromCopyProgress;
    QString inserted;
    int child;
    QString notified; //!< the message of a notification that showed
};

QList<Told> s_told;
bool s_recording = false;

void record(QAccessibleEvent* event)
{
    if (!s_recording)
        return;
    bool fromCopyProgress = false;
    for (const QObject* o = event->object(); o && !fromCopyProgress; o = o->parent())
        fromCopyProgress = o->inherits("chimlark::frmCopyProgress");
    QString inserted;
    if (event->type() == QAccessible::TextInserted)
        inserted = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    QString notified;
    QAccessibleInterface* face = event->accessibleInterface();
    if (event->type() == QAccessible::ObjectShow && face && face->role() == QAccessible::Notification)
        notified = face->text(QAccessible::Name);
    s_told.append({event->type(), event->object(), fromCopyProgress, inserted, event->child(), notified});
}

int toldByCopyProgress()
{
    return int(
        std::count_if(s_told.begin(), s_told.end(), [](const Told& told) { return told.fromCopyProgress; }));
}

//! The messages of the notifications that showed, in order.
QStringList notifications()
{
    QStringList messages;
    for (const Told& told : std::as_const(s_told)) {
        if (!told.notified.isEmpty())
            messages.append(told.notified);
    }
    return messages;
}

//! The entries an item view told of becoming current, selected or unselected, with their child
//! numbers, in order.
QList<std::pair<int, int>> toldEntries(const QObject* view)
{
    QList<std::pair<int, int>> entries;
    for (const Told& told : std::as_const(s_told)) {
        if (told.object == view &&
            (told.type == QAccessible::Focus || told.type == QAccessible::SelectionAdd ||
             told.type == QAccessible::SelectionRemove))
            entries.append({int(told.type), told.child});
    }
    return entries;
}

} // namespace

//! What the commands and the steps tell assistive technology: each log line once, nothing from a
//! progress window that never showed, one focus event for each step.
class AccessibleEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(record);
        // The toolkit tells of events once the accessibility bus has answered.
        if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000))
            QSKIP("no accessibility bus (run under scripts/with-desktop.sh and scripts/with-atspi.sh)");
    }
    void init()
    {
        f = std::make_unique<CommandFixture>();
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        f->txtCopyDirectory->setText(f->destPath());
        s_told.clear();
    }
    void cleanup()
    {
        s_recording = false;
        f.reset();
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(500));
    }

    void eachLogLineIsAnnouncedOnce()
    {
        s_recording = true;
        f->copy();
        QTRY_COMPARE(notifications().size(), 1);
        f->copy();
        QTRY_COMPARE(notifications().size(), 2);
        s_recording = false;
        QStringList announced;
        for (const Told& told : s_told) {
            if (told.type == QAccessible::TextInserted && told.object == f->txtMessage)
                announced.append(told.inserted);
        }
        QCOMPARE(announced.size(), 2);
        QVERIFY2(announced[0].contains(QStringLiteral("a.wav")), qPrintable(announced[0]));
        QVERIFY2(announced[1].contains(QStringLiteral("b.wav")), qPrintable(announced[1]));
        QCOMPARE(f->logLines().size(), 2);
        // A screen reader ignores changes to text without the focus: each line is also told as a
        // notification that shows, which it speaks.
        QCOMPARE(notifications(), f->logLines());
        // After the list has told of the file the copy selected, as a screen reader would cut the
        // line off to name the file.
        QString order;
        for (const Told& told : std::as_const(s_told)) {
            if (told.type == QAccessible::Focus && told.object == f->filWave)
                order += u'F';
            else if (!told.notified.isEmpty())
                order += u'N';
        }
        QCOMPARE(order, QStringLiteral("FNFN"));
    }

    // Most copies end before their window would show; it is then destroyed unseen, and should
    // have told nothing of a bar or a button no one could see.
    void unseenProgressWindowTellsNothing()
    {
        frmCopyProgress::setShowDelay(std::chrono::seconds(30));
        copyHeldAWhile();
        QCOMPARE(f->logLines().size(), 1);
        QCOMPARE(toldByCopyProgress(), 0);
    }

    // The window that does show tells of its progress (so the check above can see such events).
    void shownProgressWindowTellsItsProgress()
    {
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(0));
        copyHeldAWhile();
        QVERIFY(toldByCopyProgress() > 0);
    }

    // The file list names the entry that became current or selected by its row, as QListView over
    // the same rows and selection does, also after an entry came in above it.
    void listEntriesAreToldByRow()
    {
        QTemporaryDir folder;
        for (const char* name : {"b.wav", "c.wav", "d.wav", "e.wav", "f.wav"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FileListBox list;
        list.setPattern(QStringLiteral("*.wav"));
        list.setPath(folder.path());
        QListView reference;
        reference.setUniformItemSizes(true);
        reference.setModel(list.model());
        reference.setSelectionModel(list.selectionModel());
        list.show();
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(QTest::qWaitForWindowExposed(&reference));

        s_recording = true;
        list.setListIndex(3);
        list.setListIndex(1);
        QFile added(folder.filePath(QStringLiteral("a.wav")));
        QVERIFY(added.open(QIODevice::WriteOnly));
        QVERIFY(list.followChanges({"a.wav"}));
        list.setListIndex(4);
        s_recording = false;
        QVERIFY(!toldEntries(&list).isEmpty());
        QCOMPARE(toldEntries(&list), toldEntries(&reference));
    }

    void stepTellsOfTheNewFileOnly_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("spin control, down") << QStringLiteral("spnWave") << int(Qt::Key_Down) << 2;
        QTest::newRow("spin control, up") << QStringLiteral("spnWave") << int(Qt::Key_Up) << 0;
        QTest::newRow("file list, down") << QStringLiteral("filWave") << int(Qt::Key_Down) << 2;
    }

    // The play controls are disabled while the file plays; the focus does not pass through the
    // next control and back, so that a screen reader names the new file and nothing else.
    void stepTellsOfTheNewFileOnly()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, expectedRow);
        MainWindowFixture m;
        const QString music = m.dir.createDirectory(QStringLiteral("music"));
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            m.dir.createWave(QStringLiteral("music/") + QString::fromUtf8(name));
        m.saveSetting(QStringLiteral("InitDirectory"), music);
        frmChimlark32& w = m.start();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.filWave().setListIndex(1);
        QWidget* focused = w.findChild<QWidget*>(control);
        QVERIFY(focused);
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);

        s_recording = true;
        QTest::keyClick(focused, Qt::Key(key));
        s_recording = false;
        QCOMPARE(w.filWave().ListIndex(), expectedRow);
        QList<const QObject*> focusedObjects;
        QList<int> focusedChildren;
        for (const Told& told : std::as_const(s_told)) {
            if (told.type == QAccessible::Focus) {
                focusedObjects.append(told.object);
                focusedChildren.append(told.child);
            }
        }
        QCOMPARE(focusedObjects, QList<const QObject*>{&w.filWave()});
        QCOMPARE(focusedChildren, QList<int>{expectedRow});
        QCOMPARE(QApplication::focusWidget(), focused);
    }

private:
    //! Copies with the copy held for several of its window's updates, recording what is told
    //! meanwhile.
    void copyHeldAWhile()
    {
        GatedFileService& files = GatedFileService::insertInto(f->fakes->files);
        files.held = true;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (files.holding && !s_recording) {
                s_recording = true;
                QTimer::singleShot(300, [&] { files.released = true; });
            }
        });
        watch.start(5);
        f->copy();
        watch.stop();
        s_recording = false;
    }

    std::unique_ptr<CommandFixture> f;
};

CHIMLARK_TEST_MAIN(AccessibleEventsTest)
#include "accessibleeventstest.moc"
