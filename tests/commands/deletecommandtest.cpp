// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"
#include "core/platformerror.h"
#include "gatedfileservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QFileInfo>

#include <deque>

#include <sys/stat.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Runs the delete command through a fixture and checks what it leaves behind: the file on disk,
// the list and its selection, the log, the operation count, the messages shown and the pointer
// shapes. A test fills a wave directory, picks an entry, sets the answers the fake message box is
// to give and calls remove(). Changes made behind the program's back, such as a mode set to
// read-only or a file removed, come after the directory is opened. Where the whole pointer record
// is compared, it is cleared shortly before remove(), so that it holds the shapes of that command
// alone.
const QString ReadOnlyPrompt = QStringLiteral("ファイルが書込禁止属性です。\n\r属性を変更して削除しますか？");
const QString ReadOnlyTitle = QStringLiteral("Chimlark:ファイル削除の確認");

// Builds the log line expected for a delete. The count is the running number of operations, not of
// deletes: a delete of c.wav that follows one copy is expected as "2 / c.wav を削除しました".
QString deleteLine(int count, const QString& name)
{
    // The name goes in last, so a name that itself contained %1 or %2 would not be filled in by a
    // later arg().
    return QStringLiteral("%1 / %2 を削除しました").arg(count).arg(name);
}

// The complete pointer record of a delete that succeeds or is declined. Comparing the whole list
// also catches a shape set twice or an hourglass left standing.
const QList<PointerService::Shape> BusyThenDefault{PointerService::Hourglass, PointerService::Default};

// Reads the owner's write bit from the mode: 0444 gives true, 0644 gives false. It would also give
// true for a file that is gone, so callers first check that the file exists or compare its
// contents.
bool isReadOnly(const QString& path)
{
    return !(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

} // namespace

// A delete that took place shows as one more log line and a count one higher. The tests for a
// declined or failed delete therefore check that the log is still empty and the count unchanged,
// besides looking at the file.
class DeleteCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well, so the count starts at 0 and the log empty;
    // the checks against deleteLine(1, ...) rely on that.
    void init() { f = std::make_unique<CommandFixture>(); }
    // Runs even when a failed check has left the test early, so the next row does not inherit its
    // files or fakes.
    void cleanup() { f.reset(); }

    // The names differ in what could be damaged between list, disk and log: the case of the
    // extension, characters of several bytes, right-to-left text, and an emoji that takes two
    // UTF-16 units.
    void normalFileIsDeletedWithoutQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << QStringLiteral("take1.wav");
        QTest::newRow("Japanese") << QStringLiteral("録音その一.WAV");
        QTest::newRow("Hebrew and emoji") << QStringLiteral("שיר 🎶.wav");
    }
    // A writable file that the trash accepts goes without a message. The second file, zz.wav,
    // shows that just the selected one was taken.
    void normalFileIsDeletedWithoutQuestion()
    {
        QFETCH(QString, name);
        f->openWaveDirectory({name, QStringLiteral("zz.wav")});
        // The index is looked up, because the names of the rows need not sort on the same side of
        // zz.wav.
        f->select(int(f->entries().indexOf(name)));
        f->fakes->pointer.changes.clear();
        f->remove();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QVERIFY(!f->dir.exists(QStringLiteral("wave/") + name));
        QCOMPARE(f->logLines(), QStringList{deleteLine(1, name)});
        QCOMPARE(f->OperationCount, 1);
        QCOMPARE(f->entries(), QStringList{QStringLiteral("zz.wav")});
        QCOMPARE(f->fakes->pointer.changes, BusyThenDefault);
    }

    // Indexes count from 0, and -1 means no selection. Deleting index 1 of a, b, c leaves a, c,
    // where index 1 is now c; deleting index 2 leaves a, b, where 2 is past the end and 1 is
    // expected.
    void selectionAfterDelete_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("selected");
        const QStringList three{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")};
        QTest::newRow("first") << three << 0 << 0;
        QTest::newRow("middle") << three << 1 << 1;
        QTest::newRow("last") << three << 2 << 1;
        QTest::newRow("only") << QStringList{QStringLiteral("a.wav")} << 0 << -1;
    }
    // The entry that took the deleted one's place is selected, or the new last one; deleting the
    // only entry leaves nothing to play, copy or delete.
    void selectionAfterDelete()
    {
        QFETCH(QStringList, names);
        QFETCH(int, deleted);
        QFETCH(int, selected);
        f->openWaveDirectory(names);
        f->select(deleted);
        QStringList remaining = names;
        remaining.removeAt(deleted);

        f->remove();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QCOMPARE(f->entries(), remaining);
        QCOMPARE(f->filWave->ListIndex(), selected);
        QCOMPARE(f->logLines(), QStringList{deleteLine(1, names.at(deleted))});
        if (selected >= 0) {
            QCOMPARE(f->FileIndex, selected);
            QVERIFY(f->cmdDelete->isEnabled());
        } else {
            QVERIFY(!f->cmdWave->isEnabled());
            QVERIFY(!f->cmdCopy->isEnabled());
            QVERIFY(!f->cmdDelete->isEnabled());
            // An empty list does not switch everything off: the spin button and the rename button
            // are expected to stay usable.
            QVERIFY(f->spnWave->isEnabled());
            QVERIFY(f->cmdRename->isEnabled());
        }
    }

    void readOnlyFileAsksFirst_data()
    {
        QTest::addColumn<MessageBoxService::Answer>("answer");
        QTest::newRow("yes") << MessageBoxService::Yes;
        QTest::newRow("no") << MessageBoxService::No;
    }
    // There is no select() here: opening the directory leaves the first entry, a.wav, selected,
    // and that is the one deleted.
    void readOnlyFileAsksFirst()
    {
        QFETCH(MessageBoxService::Answer, answer);
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        // Another program makes the selected file read-only.
        const QString path = f->dir.filePath(QStringLiteral("wave/a.wav"));
        // Set after the list was filled, so the command has to notice the attribute at the time of
        // the delete.
        setMode(path, 0444);
        f->fakes->pointer.changes.clear();
        f->fakes->messages.answers = {answer};
        f->remove();

        // Checked before first() is called, as first() needs a list that is not empty; a failed
        // QCOMPARE leaves the test here.
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        const ShownMessage question = f->fakes->messages.shown.first();
        QCOMPARE(question.prompt, ReadOnlyPrompt);
        QCOMPARE(question.style, MessageBoxService::YesNoQuestion);
        QCOMPARE(question.title, ReadOnlyTitle);
        // Holds for both answers: declining must bring the default pointer back too.
        QCOMPARE(f->fakes->pointer.changes, BusyThenDefault);
        if (answer == MessageBoxService::Yes) {
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(f->logLines(), QStringList{deleteLine(1, QStringLiteral("a.wav"))});
            QCOMPARE(f->OperationCount, 1);
            QCOMPARE(f->entries(), QStringList{QStringLiteral("b.wav")});
            // b.wav has moved up from index 1 to 0, the place of the deleted file.
            QCOMPARE(f->filWave->ListIndex(), 0);
        } else {
            QVERIFY(QFileInfo::exists(path));
            QVERIFY(isReadOnly(path));
            QVERIFY(f->logLines().isEmpty());
            QCOMPARE(f->OperationCount, 0);
            QCOMPARE(f->entries().size(), 2);
            QCOMPARE(f->filWave->ListIndex(), 0);
        }
    }

    // The answer is the reply to the trash question. In the read-only rows the user has already
    // agreed to change the attribute, so a No at this later point must still leave the file
    // read-only.
    void trashRefusalAsksBeforeDeletingForGood_data()
    {
        QTest::addColumn<MessageBoxService::Answer>("answer");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("yes") << MessageBoxService::Yes << false;
        QTest::newRow("no") << MessageBoxService::No << false;
        QTest::newRow("read-only, yes") << MessageBoxService::Yes << true;
        QTest::newRow("read-only, no") << MessageBoxService::No << true;
    }
    // The trash cannot record a name this long (".trashinfo" takes it past 255 bytes).
    void trashRefusalAsksBeforeDeletingForGood()
    {
        QFETCH(MessageBoxService::Answer, answer);
        QFETCH(bool, readOnly);
        // U+3042 takes three bytes in UTF-8, so the name has 81 * 3 + 4 = 247 bytes. The file
        // system takes that, but the ten bytes of ".trashinfo" make 257.
        const QString name = QString(81, QChar(0x3042)) + QStringLiteral(".wav");
        QCOMPARE(QFile::encodeName(name).size(), 247);
        f->openWaveDirectory({name, QStringLiteral("zz.wav")});
        const QString path = f->dir.filePath(QStringLiteral("wave/") + name);
        f->select(int(f->entries().indexOf(name)));
        if (readOnly)
            setMode(path, 0444);
        f->fakes->pointer.changes.clear();
        // A read-only file brings its own question first; the Yes in front gets the command as far
        // as the trash.
        f->fakes->messages.answers =
            readOnly ? std::deque<MessageBoxService::Answer>{MessageBoxService::Yes, answer}
                     : std::deque<MessageBoxService::Answer>{answer};
        f->remove();

        QCOMPARE(f->fakes->messages.shown.size(), readOnly ? 2 : 1);
        const ShownMessage question = f->fakes->messages.shown.last();
        const QString prefix = QStringLiteral("ごみ箱に移せません。完全に削除しますか？\n\r");
        // The system's reason follows the prefix. Its wording is left open, but it must not be
        // missing.
        QVERIFY2(question.prompt.startsWith(prefix) && question.prompt.size() > prefix.size(),
                 qPrintable(question.prompt));
        QCOMPARE(question.style, MessageBoxService::YesNoQuestion);
        QCOMPARE(question.title, ReadOnlyTitle);
        QCOMPARE(f->fakes->pointer.changes, BusyThenDefault);
        if (answer == MessageBoxService::Yes) {
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(f->logLines(), QStringList{deleteLine(1, name)});
            QCOMPARE(f->OperationCount, 1);
            QCOMPARE(f->entries(), QStringList{QStringLiteral("zz.wav")});
        } else {
            // Comparing the contents shows that the file is intact under its own name, which a
            // test for existence would not.
            QCOMPARE(f->waveContents(name), contentsFor(name));
            QCOMPARE(isReadOnly(path), readOnly);
            QVERIFY(f->logLines().isEmpty());
            QCOMPARE(f->OperationCount, 0);
            QCOMPARE(f->entries().size(), 2);
            QCOMPARE(f->filWave->ListIndex(), int(f->entries().indexOf(name)));
        }
    }

    // The copy of the last entry leaves FileIndex past the end; the delete that follows still
    // succeeds cleanly and selects the new last entry.
    void deleteAfterCopyOfTheLastFile()
    {
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        f->txtCopyDirectory->setText(f->destPath());
        f->select(2);
        f->copy();
        // Pins the starting point of the test: the copy moved FileIndex on from 2 to 3, while the
        // last valid index is 2.
        QCOMPARE(f->FileIndex, 3);
        f->remove();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QVERIFY(!f->dir.exists(QStringLiteral("wave/c.wav")));
        QVERIFY(f->dir.exists(QStringLiteral("dest/c.wav")));
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
        QCOMPARE(f->filWave->ListIndex(), 1);
        QCOMPARE(f->FileIndex, 1);
        // The copy was operation 1 and wrote the first line, so the delete is number 2 and its
        // line is the last.
        QCOMPARE(f->logLines().last(), deleteLine(2, QStringLiteral("c.wav")));
        QCOMPARE(f->OperationCount, 2);
    }

    // Other programs removed files meanwhile: the new last entry is still the one selected.
    void deleteWhenOthersEmptiedTheTail()
    {
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"),
                              QStringLiteral("d.wav")});
        // Selects c.wav while the list has four entries. With b and d removed from disk and c
        // deleted, just a.wav is left, so neither 2 nor 1 is valid any more and 0 is expected.
        f->select(2);
        QVERIFY(QFile::remove(f->dir.filePath(QStringLiteral("wave/d.wav"))));
        QVERIFY(QFile::remove(f->dir.filePath(QStringLiteral("wave/b.wav"))));
        f->remove();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QCOMPARE(f->entries(), QStringList{QStringLiteral("a.wav")});
        QCOMPARE(f->filWave->ListIndex(), 0);
        QCOMPARE(f->FileIndex, 0);
    }

    // The selected a.wav disappears before the command runs. The error text must be the sole
    // message, and a failed delete must neither be logged nor counted.
    void vanishedFileFailsWithTheSystemText()
    {
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav")});
        QVERIFY(QFile::remove(f->dir.filePath(QStringLiteral("wave/a.wav"))));
        f->fakes->pointer.changes.clear();
        f->remove();
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        QCOMPARE(f->fakes->messages.shown.first().prompt, systemErrorText(ENOENT));
        QCOMPARE(f->fakes->messages.shown.first().style, MessageBoxService::OkOnly);
        QCOMPARE(f->fakes->messages.shown.first().title, QStringLiteral("Chimlark32"));
        // Just the final shape matters here: a failure must not leave the hourglass standing.
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
        QCOMPARE(f->filWave->ListIndex(), 0);
    }

    // Without the right to delete, the file stays, with its attribute, and nothing is counted.
    void accessDeniedKeepsTheFile()
    {
        if (!chimlark::test::runsAsRoot())
            QSKIP("the attribute is refused only on a file of another owner, which only root can make");
        f->openWaveDirectory({QStringLiteral("a.wav")});
        const QString path = f->dir.filePath(QStringLiteral("wave/a.wav"));
        // Lets other users enter the directory. Otherwise the run without privileges could fail on
        // reaching the file instead of on changing its attribute.
        setMode(f->dir.path(), 0755);
        setMode(path, 0444);
        f->fakes->pointer.changes.clear();
        // Just the command runs without privileges; the file was made before, as root, and so
        // belongs to another owner.
        runWithoutPrivileges([this] { f->remove(); });

        QCOMPARE(f->fakes->messages.shown.size(), 2);
        QCOMPARE(f->fakes->messages.shown.first().prompt, ReadOnlyPrompt);
        const ShownMessage failure = f->fakes->messages.shown.last();
        // EPERM is what changing the mode of another owner's file gives, so the failing step is
        // the clearing of the attribute, before any removal.
        QCOMPARE(failure.prompt, systemErrorText(EPERM));
        QCOMPARE(failure.style, MessageBoxService::OkOnly);
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(isReadOnly(path));
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
    }

    // The two rows fail at different steps: in the first the trash itself reports the error, in
    // the second the trash is unavailable and the permanent removal agreed to afterwards fails.
    void failedDeleteKeepsTheAttribute_data()
    {
        QTest::addColumn<bool>("trashRefuses");
        QTest::newRow("to the trash") << false;
        QTest::newRow("for good, after the trash refused") << true;
    }
    // The attribute was cleared only so that the file could go: a removal that fails gives it back.
    void failedDeleteKeepsTheAttribute()
    {
        QFETCH(bool, trashRefuses);
        f->openWaveDirectory({QStringLiteral("a.wav")});
        const QString path = f->dir.filePath(QStringLiteral("wave/a.wav"));
        setMode(path, 0444);
        GatedFileService& files = GatedFileService::insertInto(f->fakes->files);
        RefusingTrash& trash = RefusingTrash::insertInto(f->fakes->trash);
        trash.unavailable = trashRefuses;
        trash.failure = systemErrorText(EACCES);
        // The same text as the trash failure, so the last message can be checked alike for both
        // rows.
        files.refuseRemove = systemErrorText(EACCES);
        f->fakes->messages.answers =
            trashRefuses
                ? std::deque<MessageBoxService::Answer>{MessageBoxService::Yes, MessageBoxService::Yes}
                : std::deque<MessageBoxService::Answer>{MessageBoxService::Yes};
        f->remove();

        QCOMPARE(f->fakes->messages.shown.last().prompt, systemErrorText(EACCES));
        QCOMPARE(f->fakes->messages.shown.last().style, MessageBoxService::OkOnly);
        QCOMPARE(f->waveContents(QStringLiteral("a.wav")), contentsFor(QStringLiteral("a.wav")));
        QVERIFY(isReadOnly(path));
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
    }

    // A delete that could not be counted is not made, so the log keeps matching what was done.
    void countOverflowFailsBeforeDeleting()
    {
        f->openWaveDirectory({QStringLiteral("a.wav")});
        setMode(f->dir.filePath(QStringLiteral("wave/a.wav")), 0444);
        f->OperationCount = 32767;
        f->remove();
        // The file is read-only, yet the overflow is the one message: the count is checked before
        // the user is asked anything.
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        QCOMPARE(f->fakes->messages.shown.first().prompt, QStringLiteral("オーバーフローしました。"));
        QCOMPARE(f->fakes->messages.shown.first().style, MessageBoxService::OkOnly);
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QVERIFY(f->dir.exists(QStringLiteral("wave/a.wav")));
        // The count stays where it was and does not wrap round.
        QCOMPARE(f->OperationCount, 32767);
        QVERIFY(f->logLines().isEmpty());
    }

    // After the rename moved the file away nothing is selected: there is nothing to delete, and
    // above all not the directory itself.
    void nothingSelectedDeletesNothing()
    {
        f->openWaveDirectory({QStringLiteral("a.wav")});
        f->filWave->setListIndex(-1);
        f->fakes->pointer.changes.clear();
        f->remove();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        // Not even the hourglass appears: the command ends before it begins any work.
        QVERIFY(f->fakes->pointer.changes.isEmpty());
        QVERIFY(f->dir.exists(QStringLiteral("wave/a.wav")));
        QVERIFY(f->logLines().isEmpty());
    }

private:
    // Made by init() and released by cleanup(), so it is valid just while a test runs.
    std::unique_ptr<CommandFixture> f;
};

CHIMLARK_TEST_MAIN(DeleteCommandTest)
#include "deletecommandtest.moc"
