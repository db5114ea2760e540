// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"
#include "commands/frmcopyprogress.h"
#include "core/platformerror.h"
#include "filesizelimit.h"
#include "gatedfileservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <chrono>

#include <sys/stat.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Runs the copy command on a CommandFixture and checks what it leaves behind: the destination, the
// log, the count, the selection, the messages and the pointer shapes. Before each test or data row
// init builds a new fixture with a.wav selected, and cleanup drops it. Failures are provoked with
// real files, modes and limits. Tests that act during a copy hold it with GatedFileService and
// work from a timer, because copy() returns only when the copy has ended.
const QString OverwritePrompt =
    QStringLiteral("同一のファイル名のファイルが存在します。\n\r上書きしますか？");
const QString OverwriteTitle = QStringLiteral("Chimlark:ファイル上書きの確認");

// The name and the destination are put in by one arg call, so a "%3" inside a file name stays as
// it is. A count of 1, a.wav and /d give "1 / a.wav を /d にコピーしました".
QString copyLine(int count, const QString& name, const QString& destination)
{
    return QStringLiteral("%1 / %2 を %3 にコピーしました").arg(count).arg(name, destination);
}

// What stands in the way of the copy. The data rows carry the value, and the switch in failures()
// turns it into a state of the tree.
enum class Fault
{
    MissingDestination,
    ReadOnlyDestination,
    FullDisk,
    DirectoryHoldsName,
    SourceVanished,
    ReadOnlyFile
};

// The ways a user can call off a running copy; each is sent to the progress window as a real input
// or close.
enum class CancelBy
{
    Button,
    Escape,
    CloseBox
};

} // namespace

// Lets the enums be columns of test data. The macro specialises a template of Qt's at global
// scope, so it stands after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(CancelBy)

class CopyCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        f = std::make_unique<CommandFixture>();
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        f->txtCopyDirectory->setText(f->destPath());
        // Drops shapes set while the fixture was built, so that tests can compare the whole list
        // with what their own copy did.
        f->fakes->pointer.changes.clear();
    }
    void cleanup()
    {
        f.reset();
        // The delay is static and outlives the fixture. QTest runs cleanup after a failed test
        // too, so a delay of 0 cannot leak into the next one.
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(500));
    }

    // Two copies in a row, with nothing selected in between: the selection goes from 0 to 1 to 2,
    // so the second call takes b.wav by itself.
    void copiesLogsAndSelectsTheNextFile()
    {
        f->copy();
        QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->waveContents(QStringLiteral("a.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->logLines(), QStringList{copyLine(1, QStringLiteral("a.wav"), f->destPath())});
        QCOMPARE(f->OperationCount, 1);
        QCOMPARE(f->filWave->ListIndex(), 1);
        QCOMPARE(f->FileIndex, 1);
        // The whole list is compared, so a pointer set twice or not restored would fail.
        QCOMPARE(f->fakes->pointer.changes,
                 (QList<PointerService::Shape>{PointerService::Hourglass, PointerService::Default}));
        QVERIFY(f->fakes->messages.shown.isEmpty());

        f->copy();
        QCOMPARE(f->namesIn(QStringLiteral("dest")),
                 (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
        // Compares the raw text rather than logLines(), which fixes the separator between entries
        // and the absence of one at the end.
        QCOMPARE(f->txtMessage->Text(), copyLine(1, QStringLiteral("a.wav"), f->destPath()) +
                                            QStringLiteral("\r\n") +
                                            copyLine(2, QStringLiteral("b.wav"), f->destPath()));
        QCOMPARE(f->filWave->ListIndex(), 2);
        QCOMPARE(f->FileIndex, 2);
    }

    // The destination is the typed directory joined with the name, however the directory ends;
    // the log keeps the text as it was typed.
    void destinationSpelling_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("without separator") << QString();
        QTest::newRow("with separator") << QStringLiteral("/");
        // Makes .../dest/../dest/., which is the same directory by a longer way.
        QTest::newRow("with dot segments") << QStringLiteral("/../dest/.");
    }
    void destinationSpelling()
    {
        QFETCH(QString, suffix);
        const QString typed = f->destPath() + suffix;
        f->txtCopyDirectory->setText(typed);
        f->copy();
        QCOMPARE(f->namesIn(QStringLiteral("dest")), QStringList{QStringLiteral("a.wav")});
        // The suffix is expected in the log unchanged, so the command may tidy the path for
        // copying but not for the log line.
        QCOMPARE(f->logLines(), QStringList{copyLine(1, QStringLiteral("a.wav"), typed)});
    }

    void emptyDestinationAsksForOneAndFocusesTheBox()
    {
        f->txtCopyDirectory->clear();
        // Puts the focus elsewhere first, so the later check proves that the command moved it.
        f->cmdCopy->setFocus();
        f->copy();
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        const ShownMessage message = f->fakes->messages.shown.first();
        QCOMPARE(message.prompt, QStringLiteral("コピー先のディレクトリ名を指定して下さい"));
        QCOMPARE(message.style, MessageBoxService::OkStop);
        QCOMPARE(message.title, QStringLiteral("Chimlark32"));
        QCOMPARE(QApplication::focusWidget(), f->txtCopyDirectory);
        // The refusal comes before the hourglass, so there is no shape to restore.
        QVERIFY(f->fakes->pointer.changes.isEmpty());
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
        QCOMPARE(f->filWave->ListIndex(), 0);
        QVERIFY(f->namesIn(QStringLiteral("dest")).isEmpty());
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<MessageBoxService::Answer>("answer");
        QTest::newRow("yes") << MessageBoxService::Yes;
        QTest::newRow("no") << MessageBoxService::No;
    }
    void overwriteQuestion()
    {
        QFETCH(MessageBoxService::Answer, answer);
        f->dir.createFile(QStringLiteral("dest/a.wav"), "old take");
        // Queues the reply the fake message box gives; the real question would wait for a user.
        f->fakes->messages.answers = {answer};
        f->copy();

        QCOMPARE(f->fakes->messages.shown.size(), 1);
        const ShownMessage question = f->fakes->messages.shown.first();
        QCOMPARE(question.prompt, OverwritePrompt);
        QCOMPARE(question.style, MessageBoxService::YesNoQuestion);
        QCOMPARE(question.title, OverwriteTitle);
        if (answer == MessageBoxService::Yes) {
            QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
            QCOMPARE(f->logLines(), QStringList{copyLine(1, QStringLiteral("a.wav"), f->destPath())});
            QCOMPARE(f->OperationCount, 1);
            QCOMPARE(f->filWave->ListIndex(), 1);
        } else {
            QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), QByteArray("old take"));
            QVERIFY(f->logLines().isEmpty());
            QCOMPARE(f->OperationCount, 0);
            QCOMPARE(f->filWave->ListIndex(), 0);
            QCOMPARE(f->FileIndex, 0);
            // With No the pointer has not changed at all: the question is asked before the
            // hourglass appears.
            QVERIFY(f->fakes->pointer.changes.isEmpty());
        }
    }

    // Past the last entry the selection stays on the copied file while FileIndex runs on.
    void copyingTheLastFileKeepsItSelected()
    {
        f->select(2);
        f->copy();
        QCOMPARE(f->filWave->ListIndex(), 2);
        QCOMPARE(f->FileIndex, 3);
        f->copy(); // the overwrite question is answered Yes by default
        QCOMPARE(f->filWave->ListIndex(), 2);
        // FileIndex goes on from its own value, 2 to 3 to 4, while the list stays at 2. Taking it
        // from the list again would give 3 here.
        QCOMPARE(f->FileIndex, 4);
        QCOMPARE(f->logLines(), (QStringList{copyLine(1, QStringLiteral("c.wav"), f->destPath()),
                                             copyLine(2, QStringLiteral("c.wav"), f->destPath())}));
    }

    void failures_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("destination directory missing")
            << Fault::MissingDestination << systemErrorText(ENOENT);
        QTest::newRow("destination directory read-only")
            << Fault::ReadOnlyDestination << systemErrorText(EACCES);
        // A write past the process's file size limit fails with EFBIG, which gives a copy that
        // breaks off partway without filling a disk.
        QTest::newRow("destination full") << Fault::FullDisk << systemErrorText(EFBIG);
        QTest::newRow("destination name held by a directory")
            << Fault::DirectoryHoldsName << systemErrorText(EISDIR);
        QTest::newRow("source vanished") << Fault::SourceVanished << systemErrorText(ENOENT);
        QTest::newRow("existing file made read-only") << Fault::ReadOnlyFile << systemErrorText(EACCES);
    }
    // Each failure shows the system's text, restores the pointer, and leaves the log, the count,
    // the selection and the destination as they were: no partial or temporary file stays behind.
    void failures()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, expected);
        // Set by the cases whose condition holds only inside the switch and which therefore copy
        // there; it keeps the common call below from copying a second time.
        bool run = false;
        switch (fault) {
        case Fault::MissingDestination:
            f->txtCopyDirectory->setText(f->dir.filePath(QStringLiteral("nowhere")));
            break;
        case Fault::ReadOnlyDestination:
            // The unprivileged user has to pass through the tree to reach dest, where 0555 then
            // forbids making a file.
            setMode(f->dir.path(), 0755);
            setMode(f->destPath(), 0555);
            // Root is not bound by mode bits, so as root the copy would succeed and the row would
            // test nothing.
            runWithoutPrivileges([this] { f->copy(); });
            run = true;
            break;
        case Fault::FullDisk: {
            // 256 KiB against a limit of 64 KiB: the copy starts well and fails after a quarter of
            // the data.
            f->dir.createFile(QStringLiteral("wave/a.wav"), QByteArray(256 * 1024, 'x'));
            // The limit lives until the closing brace of this case, so the checks below run
            // without it.
            const FileSizeLimit limit(64 * 1024);
            f->copy();
            run = true;
            break;
        }
        case Fault::DirectoryHoldsName:
            f->dir.createDirectory(QStringLiteral("dest/a.wav"));
            break;
        case Fault::SourceVanished:
            // Removed without a refresh of the list, so the name is still selected when the copy
            // begins.
            QVERIFY(QFile::remove(f->dir.filePath(QStringLiteral("wave/a.wav"))));
            break;
        case Fault::ReadOnlyFile:
            f->dir.createFile(QStringLiteral("dest/a.wav"), "old take");
            // The directory stays writable, so putting a new file in the old one's place would be
            // possible. The copy is expected to respect the mode of the file itself.
            setMode(f->dir.filePath(QStringLiteral("dest/a.wav")), 0444);
            break;
        }
        const QStringList destinationBefore = f->namesIn(QStringLiteral("dest"));
        const QByteArray existingBefore = f->dir.contents(QStringLiteral("dest/a.wav"));
        if (!run)
            f->copy();

        QVERIFY(!f->fakes->messages.shown.isEmpty());
        // Where the destination name is already taken the overwrite question may come first, so
        // the failure is looked for in the last message.
        const ShownMessage message = f->fakes->messages.shown.last();
        QCOMPARE(message.prompt, expected);
        QCOMPARE(message.style, MessageBoxService::OkOnly);
        QCOMPARE(message.title, QStringLiteral("Chimlark32"));
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
        QCOMPARE(f->filWave->ListIndex(), 0);
        QCOMPARE(f->FileIndex, 0);
        // Takes back the 0555 of the read-only case once the copy is over.
        setMode(f->destPath(), 0755);
        QCOMPARE(f->namesIn(QStringLiteral("dest")), destinationBefore);
        QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), existingBefore);
        // A missing destination directory is reported, not created.
        QVERIFY(!QFileInfo::exists(f->dir.filePath(QStringLiteral("nowhere"))));
    }

    // A destination that names the source's own directory under another spelling finds the file
    // "already there"; replacing it would destroy it, so the copy is refused before any question.
    void copyOntoItselfIsRefused()
    {
        // The paths differ as text, wave/./a.wav against wave/a.wav, so comparing the strings
        // would not show that they are one file.
        f->txtCopyDirectory->setText(f->wavePath() + QStringLiteral("/."));
        f->copy();
        QCOMPARE(f->fakes->messages.shown.size(), 1); // no overwrite question before the refusal
        const ShownMessage refusal = f->fakes->messages.shown.first();
        QCOMPARE(refusal.prompt, QStringLiteral("コピー元とコピー先が同じファイルです"));
        QCOMPARE(refusal.style, MessageBoxService::OkOnly);
        QCOMPARE(refusal.title, QStringLiteral("Chimlark32"));
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QCOMPARE(f->waveContents(QStringLiteral("a.wav")), contentsFor(QStringLiteral("a.wav")));
        // namesIn lists hidden names too, so three entries also mean that no temporary file was
        // left.
        QCOMPARE(f->namesIn(QStringLiteral("wave")).size(), 3);
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
    }

    // A copy that could not be counted is not made, so the log keeps matching what was done.
    void countOverflowFailsBeforeCopying()
    {
        // The highest value of a qint16; counting one more copy would need 32768.
        f->OperationCount = 32767;
        f->copy();
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        QCOMPARE(f->fakes->messages.shown.first().prompt, QStringLiteral("オーバーフローしました。"));
        QCOMPARE(f->fakes->messages.shown.first().style, MessageBoxService::OkOnly);
        // Unlike the empty destination, this failure is met after the pointer has changed, so it
        // must be put back.
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QCOMPARE(f->OperationCount, 32767);
        QVERIFY(f->namesIn(QStringLiteral("dest")).isEmpty());
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->filWave->ListIndex(), 0);
    }

    // After a rename moved the file away nothing is selected, while cmdCopy may still be enabled.
    void nothingSelectedCopiesNothing()
    {
        // -1 means no selection. The command then returns without a word, where an empty
        // destination brings a message.
        f->filWave->setListIndex(-1);
        f->copy();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QVERIFY(f->fakes->pointer.changes.isEmpty());
        QVERIFY(f->namesIn(QStringLiteral("dest")).isEmpty());
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
    }

    void namesInAnyScript_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Japanese") << QStringLiteral("日本語の音.wav");
        QTest::newRow("Korean") << QStringLiteral("소리.wav");
        QTest::newRow("Arabic") << QStringLiteral("صوت.wav");
        // The list's pattern is *.wav, so this row also needs the pattern to match without regard
        // to case; otherwise nothing would be selected.
        QTest::newRow("Greek capitals") << QStringLiteral("ΗΧΟΣ.WAV");
        // The note lies outside the Basic Multilingual Plane and takes two QChars, which must not
        // be parted.
        QTest::newRow("emoji") << QStringLiteral("take 🎵.wav");
        // An e followed by U+0301, not the single character é. Normalising the name on the way
        // would give a different file name.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301cole.wav");
        QTest::newRow("full-width letters") << QStringLiteral("ｓｏｎｇ.wav");
    }
    void namesInAnyScript()
    {
        QFETCH(QString, name);
        // A fixture of its own, as the one from init already holds three files. Here the name is
        // the only entry and so the selected one.
        CommandFixture g;
        g.openWaveDirectory({name});
        // The destination is nested and not ASCII either, so both halves of the joined path are
        // tried.
        const QString destination = g.dir.createDirectory(QStringLiteral("行き先/コピー"));
        g.txtCopyDirectory->setText(destination);
        g.copy();
        QVERIFY(g.fakes->messages.shown.isEmpty());
        QCOMPARE(g.dir.contents(QStringLiteral("行き先/コピー/") + name), contentsFor(name));
        QCOMPARE(g.logLines(), QStringList{copyLine(1, name, destination)});
    }

    void cancelLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<CancelBy>("how");
        QTest::addColumn<QByteArray>("existing"); // null: no destination yet
        QTest::newRow("Cancel button, new file") << CancelBy::Button << QByteArray();
        QTest::newRow("Cancel button, existing file") << CancelBy::Button << QByteArray("old take");
        QTest::newRow("Escape, existing file") << CancelBy::Escape << QByteArray("old take");
        QTest::newRow("close box, new file") << CancelBy::CloseBox << QByteArray();
    }
    // Cancel stops the copy before it takes the destination's place: no temporary file, the old
    // file as it was, nothing counted or logged, no message, the selection where it was.
    void cancelLeavesEverythingAsItWas()
    {
        QFETCH(CancelBy, how);
        QFETCH(QByteArray, existing);
        // Goes in before the copy starts, so that the copy runs through the gate.
        GatedFileService& files = GatedFileService::insertInto(f->fakes->files);
        files.held = true;
        // The window is to appear at once. With the usual half second the timer below would only
        // have to wait longer for it.
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(0));
        if (!existing.isNull())
            f->dir.createFile(QStringLiteral("dest/a.wav"), existing);
        const QStringList before = f->namesIn(QStringLiteral("dest"));

        QString title;
        QString caption;
        QString shownName;
        bool acted = false;
        QTimer poll;
        // Runs while f->copy() is still on the stack, from the event loop that turns during the
        // copy.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            frmCopyProgress* dialog = visibleCopyProgress();
            // Acts once, and only when the window is up, the copy is held and Cancel can be
            // pressed. Earlier a click would be lost; a later tick would act a second time.
            if (acted || !dialog || !files.holding || !dialog->cmdCancel().isEnabled())
                return;
            acted = true;
            // The texts are taken before the window is told to close; after copy() returns there
            // may be no window to ask.
            title = dialog->windowTitle();
            caption = dialog->cmdCancel().text();
            // Joins all the labels, so the check below does not depend on which of them shows the
            // name.
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                shownName += label->text();
            switch (how) {
            case CancelBy::Button:
                QTest::mouseClick(&dialog->cmdCancel(), Qt::LeftButton);
                break;
            case CancelBy::Escape:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case CancelBy::CloseBox:
                dialog->close();
                break;
            }
        });
        poll.start(5);
        f->copy();
        poll.stop();

        // Without this a copy that ended before the timer could act would look like a failed
        // cancel, or pass unnoticed.
        QVERIFY(acted);
        QCOMPARE(title, QStringLiteral("Chimlark:ファイルのコピー"));
        QCOMPARE(caption, QStringLiteral("取消(&Cancel)"));
        QVERIFY(shownName.contains(QStringLiteral("a.wav")));
        QCOMPARE(f->namesIn(QStringLiteral("dest")), before);
        if (!existing.isNull())
            QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), existing);
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
        QCOMPARE(f->filWave->ListIndex(), 0);
        QCOMPARE(f->FileIndex, 0);
        // An existing file has brought the overwrite question, answered Yes by default. Cancelling
        // adds no message of its own in either case.
        QCOMPARE(f->fakes->messages.shown.size(), existing.isNull() ? 0 : 1); // the overwrite question
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
        QVERIFY(!visibleCopyProgress());

        // The next copy runs as ever.
        files.held = false;
        // Where the old file was kept, the overwrite question comes again and is answered Yes by
        // default, so the new contents are expected in all rows.
        f->copy();
        QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->logLines(), QStringList{copyLine(1, QStringLiteral("a.wav"), f->destPath())});
    }

    void sourceChangedMidCopyLogsNothing_data()
    {
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<QByteArray>("existing"); // null: no destination yet
        QTest::newRow("shrunk, new file") << true << QByteArray();
        QTest::newRow("grown, existing file") << false << QByteArray("old take");
    }
    // A source another program writes while it is copied: the system's reason in the usual box,
    // no copy, nothing counted or logged, the selection where it was.
    void sourceChangedMidCopyLogsNothing()
    {
        QFETCH(bool, shrunk);
        QFETCH(QByteArray, existing);
        GatedFileService& files = GatedFileService::insertInto(f->fakes->files);
        files.held = true;
        if (!existing.isNull())
            f->dir.createFile(QStringLiteral("dest/a.wav"), existing);
        const QStringList before = f->namesIn(QStringLiteral("dest"));
        const QString source = f->dir.filePath(QStringLiteral("wave/a.wav"));
        // Read before the copy, as the timer works out the new length from it.
        const qint64 size = QFileInfo(source).size();

        bool changed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Waits until the copy is held, so the source changes during the copy and not before
            // it.
            if (changed || !files.holding)
                return;
            changed = true;
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Half the length or 4096 bytes more: either way the size no longer matches the one
            // the copy began with.
            QVERIFY(file.resize(shrunk ? size / 2 : size + 4096));
            file.close();
            // Let go only after the file is closed, so the new size is in place when the copy goes
            // on.
            files.released = true;
        });
        poll.start(5);
        f->copy();
        poll.stop();

        QVERIFY(changed);
        QVERIFY(!f->fakes->messages.shown.isEmpty());
        // In the row with an existing file the overwrite question comes first, so the reason is
        // the last message.
        const ShownMessage message = f->fakes->messages.shown.last();
        QCOMPARE(message.prompt, systemErrorText(EBUSY));
        QCOMPARE(message.style, MessageBoxService::OkOnly);
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->OperationCount, 0);
        QCOMPARE(f->filWave->ListIndex(), 0);
        QCOMPARE(f->namesIn(QStringLiteral("dest")), before);
        if (!existing.isNull())
            QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), existing);
    }

    // Written in place (the directory takes no new file), a stopped copy would leave the file
    // damaged: Cancel stays disabled, Escape and the close box do nothing, and the copy completes.
    void copyInPlaceCannotBeCancelled()
    {
        GatedFileService& files = GatedFileService::insertInto(f->fakes->files);
        files.held = true;
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(0));
        const QString existing = f->dir.createFile(QStringLiteral("dest/a.wav"), "old take");
        // The copy will run as the unprivileged user, who must be able to write this file although
        // the directory accepts no new one. That leaves writing in place as the only way.
        chimlark::test::giveToUnprivileged(existing);
        setMode(f->dir.path(), 0755);
        setMode(f->wavePath(), 0755);
        setMode(f->destPath(), 0555);

        bool acted = false;
        // Starts with the value that fails, so the check below cannot pass unless the timer has
        // really read the button.
        bool cancelEnabled = true;
        bool stillShown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            frmCopyProgress* dialog = visibleCopyProgress();
            if (acted || !dialog || !files.holding)
                return;
            // Set before the wait below, which turns the event loop: the timer fires again during
            // it, and those ticks must return at once.
            acted = true;
            // The window reads whether the copy may stop after the bytes copied: once it shows
            // bytes, it has seen how the copy goes.
            QVERIFY(QTest::qWaitFor([dialog] { return dialog->barProgress().value() > 0; }));
            // Read before the three attempts, so it shows the state the user would find.
            cancelEnabled = dialog->cmdCancel().isEnabled();
            QTest::mouseClick(&dialog->cmdCancel(), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            // Looked at while the copy is still held; after the release the window would close by
            // itself and prove nothing.
            stillShown = dialog->isVisible();
            // The copy has waited until now. Without this it would not go on, since none of the
            // attempts can end it.
            files.released = true;
        });
        poll.start(5);
        runWithoutPrivileges([this] { f->copy(); });
        poll.stop();
        setMode(f->destPath(), 0755);

        QVERIFY(acted);
        QVERIFY(!cancelEnabled);
        QVERIFY(stillShown);
        QVERIFY(f->fakes->messages.shown.size() == 1); // the overwrite question only
        QCOMPARE(f->dir.contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
        // Only the one name: writing in place makes no temporary file.
        QCOMPARE(f->namesIn(QStringLiteral("dest")), QStringList{QStringLiteral("a.wav")});
        QCOMPARE(f->logLines(), QStringList{copyLine(1, QStringLiteral("a.wav"), f->destPath())});
        // The selection moves on as after any finished copy, so the attempts to cancel left no
        // trace.
        QCOMPARE(f->filWave->ListIndex(), 1);
    }

private:
    std::unique_ptr<CommandFixture> f;
};

CHIMLARK_TEST_MAIN(CopyCommandTest)
#include "copycommandtest.moc"
