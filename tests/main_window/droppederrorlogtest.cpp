// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "core/filenames.h"
#include "core/folderwatch.h"
#include "core/platformerror.h"
#include "services/settingsstore.h"
#include "system/inisettingsstore.h"
#include "testmain.h"
#include "unprivileged.h"
#include "widgetdriving.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <cerrno>
#include <unistd.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Puts the window or the settings store into situations where an operation fails and the program
// carries on, then checks that exactly one line comes out of its log categories with the right
// category, severity and text. Each row prepares its scene first and keeps the failing step in a
// closure. The common end of the test switches the recorder on, runs that closure and compares the
// result. The recorded lines live in file-wide state, because a Qt message handler is a plain
// function with no object behind it. The fixture is built anew for each row and taken down in a
// fixed order.
struct Logged
{
    QtMsgType type;
    QString category;
    QString message;
};

QList<Logged> g_logged;
QtMessageHandler g_previous = nullptr;

// The program's own categories are kept; everything still reaches the usual output.
void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The dot belongs to the prefix: "chimlark.window" is kept, a category such as "chimlarkx" is
    // not. Lines from Qt itself stay out of the list, so they cannot upset the count of one.
    if (context.category && QByteArrayView(context.category).startsWith("chimlark."))
        g_logged.append({type, QString::fromLatin1(context.category), message});
    // The first recorder's handler is already live before g_previous has been assigned, so a
    // message arriving in between finds null here.
    if (g_previous)
        g_previous(type, context, message);
}

//! What the program logs through its categories while it lives.
class LogRecorder
{
public:
    // Only one recorder may live at a time. A second would get record back as the previous
    // handler, and record would then call itself without end.
    LogRecorder()
    {
        g_logged.clear();
        g_previous = qInstallMessageHandler(record);
    }
    ~LogRecorder() { qInstallMessageHandler(g_previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // This is the shared list itself, not a copy: it keeps growing while the recorder lives, and
    // the next recorder empties it.
    const QList<Logged>& logged() const { return g_logged; }
};

enum class Dropped
{
    UnreadableFolderFollowed,
    GoneFolderFollowed,
    UnreadableDirectoryOpened,
    UnavailableDriveAtStartUp,
    NoWaveFileAtStartUp,
    SettingsNotWritten,
    SettingsNotWrittenAtExit,
};

// Walks the whole tree, children included, and compares the path stored under Qt::UserRole as an
// exact string. Returns null when no item matches, so callers check before use.
QTreeWidgetItem* itemFor(DirListBox& list, const QString& path)
{
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    }
    return nullptr;
}

} // namespace

// Lets a QTest column carry the enum; the macro has to stand at global scope, outside the
// namespace.
Q_DECLARE_METATYPE(Dropped)

//! Errors the program catches and carries on after, each logged once where a developer can see it.
class DroppedErrorLogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aDroppedErrorIsLoggedOnce_data();
    void aDroppedErrorIsLoggedOnce();

private:
    std::unique_ptr<MainWindowFixture> m_f;
    QString m_music;
};

void DroppedErrorLogTest::initTestCase()
{
    // The drops that are the normal course of things are infos, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("chimlark.*.info=true"));
}

void DroppedErrorLogTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    // Reachable by nobody, for the rows that read without privileges.
    setMode(m_f->dir.path(), 0755);
    m_music = m_f->dir.createDirectory(QStringLiteral("music"));
    // One WAVE file gives the list an entry, so a start-up on this folder finds something to
    // select unless a row removes it first.
    m_f->dir.createWave(QStringLiteral("music/a.wav"));
}

void DroppedErrorLogTest::cleanup()
{
    // The window goes first, while the folders and fakes it was started on still exist. The mode
    // is put back before the fixture goes, since a folder of mode 0311 cannot be listed by an
    // ordinary user, which emptying it requires. One row removes the folder altogether, hence the
    // check.
    m_f->window.reset();
    if (QFileInfo::exists(m_music))
        setMode(m_music, 0755);
    m_f.reset();
}

void DroppedErrorLogTest::aDroppedErrorIsLoggedOnce_data()
{
    QTest::addColumn<Dropped>("dropped");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("type");

    QTest::newRow("folder follow, folder unreadable")
        << Dropped::UnreadableFolderFollowed << QStringLiteral("chimlark.folders") << int(QtWarningMsg);
    QTest::newRow("folder follow, folder gone")
        << Dropped::GoneFolderFollowed << QStringLiteral("chimlark.folders") << int(QtInfoMsg);
    QTest::newRow("directory opened, unreadable")
        << Dropped::UnreadableDirectoryOpened << QStringLiteral("chimlark.folders") << int(QtWarningMsg);
    QTest::newRow("start-up on a drive not there")
        << Dropped::UnavailableDriveAtStartUp << QStringLiteral("chimlark.window") << int(QtWarningMsg);
    QTest::newRow("start-up on a folder without WAVE files")
        << Dropped::NoWaveFileAtStartUp << QStringLiteral("chimlark.window") << int(QtInfoMsg);
    QTest::newRow("settings write fails")
        << Dropped::SettingsNotWritten << QStringLiteral("chimlark.settings") << int(QtWarningMsg);
    // Every key of the window in one write, and the one line says what failed.
    QTest::newRow("settings write fails at exit")
        << Dropped::SettingsNotWrittenAtExit << QStringLiteral("chimlark.settings") << int(QtWarningMsg);
}

void DroppedErrorLogTest::aDroppedErrorIsLoggedOnce()
{
    QFETCH(Dropped, dropped);
    QFETCH(QString, category);
    QFETCH(int, type);

    // Each case sets its scene and names the error's text; then the error is dropped with the
    // recorder on.
    QString expected;
    // The closure runs after its case block has ended, so it may refer only to what lives longer:
    // the fixture's window and its widgets, or the store declared here.
    std::function<void()> drop;
    std::unique_ptr<IniSettingsStore> store;
    switch (dropped) {
    case Dropped::UnreadableFolderFollowed:
    case Dropped::GoneFolderFollowed: {
        m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
        frmChimlark32& w = m_f->start();
        QCOMPARE(w.filWave().ListCount(), 1);
        // No watch: F5 alone reads the folder again.
        w.folderWatch().setFolder(QString());
        if (dropped == Dropped::UnreadableFolderFollowed) {
            // Mode 0311 takes away reading but leaves search permission: the folder can still be
            // entered, but listing it fails with EACCES.
            setMode(m_music, 0311);
            expected = systemErrorText(EACCES) + QStringLiteral(": ") + m_music;
        } else {
            QVERIFY(QFile::remove(m_music + QStringLiteral("/a.wav")));
            QVERIFY(QDir().rmdir(m_music));
            expected = systemErrorText(ENOENT) + QStringLiteral(": ") + m_music;
        }
        // The key click is handled before keyClick returns, so the folder is read while nobody is
        // still in scope. The scene above needed the test's own rights.
        drop = [&w] {
            Unprivileged nobody;
            QTest::keyClick(&w.filWave(), Qt::Key_F5);
        };
        break;
    }
    case Dropped::UnreadableDirectoryOpened: {
        m_f->saveSetting(QStringLiteral("InitDirectory"), m_f->dir.path());
        DirListBox& directories = m_f->start().dirWave();
        QTreeWidgetItem* item = itemFor(directories, m_music);
        QVERIFY(item);
        // visualItemRect gives viewport coordinates, so the item must be scrolled into view for
        // the double click to land on it.
        directories.scrollToItem(item);
        setMode(m_music, 0311);
        expected = systemErrorText(EACCES) + QStringLiteral(": ") + m_music;
        drop = [&directories, item] {
            Unprivileged nobody;
            doubleClick(*directories.viewport(), directories.visualItemRect(item).center());
        };
        break;
    }
    case Dropped::UnavailableDriveAtStartUp: {
        // A recorder's card not inserted: the start-up stops before the saved directory.
        const QString card = m_f->dir.createDirectory(QStringLiteral("card"));
        m_f->fakes->volumes.roots = {QStringLiteral("/"), card};
        m_f->fakes->volumes.unavailable = {card};
        m_f->saveSetting(QStringLiteral("InitDirectory"), card + QStringLiteral("/rec"));
        // Only created here, not started: Load is the step that fails, and it has to run with the
        // recorder on.
        frmChimlark32& w = m_f->create();
        expected = QStringLiteral("デバイスが準備されていません。: ") + card + QStringLiteral("/rec");
        drop = [&w] { w.Load(); };
        break;
    }
    case Dropped::NoWaveFileAtStartUp: {
        QVERIFY(QFile::remove(m_music + QStringLiteral("/a.wav")));
        m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
        frmChimlark32& w = m_f->create();
        expected = QStringLiteral("プロパティの値が不正です。");
        drop = [&w] { w.Load(); };
        break;
    }
    case Dropped::SettingsNotWritten: {
        const QString config = m_f->dir.createDirectory(QStringLiteral("other-config"));
        store = std::make_unique<IniSettingsStore>(config);
        // Saved while the folder is still writable, so that the folder exists for the mode change
        // below and only the second save fails.
        store->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("CopyDirectory"),
                    QStringLiteral("/before"));
        // Mode 0555 on the folder forbids creating or replacing entries in it; the mode of the
        // file itself is left alone.
        setMode(config + QStringLiteral("/Chimlark32"), 0555);
        expected = config + QStringLiteral("/Chimlark32/Chimlark32.conf");
        drop = [&store] {
            Unprivileged nobody;
            store->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                        QStringLiteral("CopyDirectory"), QStringLiteral("/after"));
        };
        break;
    }
    case Dropped::SettingsNotWrittenAtExit: {
        m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
        frmChimlark32& w = m_f->start();
        setMode(QFileInfo(m_f->settingsFile()).absolutePath(), 0555);
        // Deliberately a fragment with its parenthesis left open, since the message is only
        // searched for this text.
        expected = m_f->settingsFile() + QStringLiteral(" cannot be written (") + systemErrorText(EACCES);
        drop = [&w] {
            Unprivileged nobody;
            w.close();
        };
        break;
    }
    }

    // Installed after the scene is set, so whatever start-up or the first save logged does not
    // count.
    LogRecorder log;
    drop();
    // Zero lines means the error vanished, two that it was reported twice. The check also returns
    // before first() could be called on an empty list.
    QCOMPARE(log.logged().size(), 1);
    const Logged& entry = log.logged().first();
    QCOMPARE(entry.category, category);
    QCOMPARE(int(entry.type), type);
    QVERIFY2(entry.message.contains(expected), qPrintable(entry.message));
}

CHIMLARK_TEST_MAIN(DroppedErrorLogTest)
#include "droppederrorlogtest.moc"
