// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/activitylog.h"
#include "commandfixture.h"
#include "commands/frmfilerename.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QScrollBar>

using namespace chimlark;
using namespace chimlark::test;

// Checks the log of file operations at three levels: how a line is joined to the text box, how an
// entry is worded, and what the copy, rename and delete commands write when run in sequence. The
// first two call the log functions directly. The last drives the commands through a
// CommandFixture, whose text box and OperationCount carry state from one command to the next, so
// the order of the calls decides the expected numbers.
class ActivityLogTest : public QObject
{
    Q_OBJECT

private slots:
    void appendLogLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty log") << QString() << QStringLiteral("entry");
        QTest::newRow("one line") << QStringLiteral("1 / a") << QStringLiteral("1 / a\r\nentry");
        QTest::newRow("two lines") << QStringLiteral("1 / a\r\n2 / b")
                                   << QStringLiteral("1 / a\r\n2 / b\r\nentry");
        QTest::newRow("the user's own text") << QStringLiteral("memo") << QStringLiteral("memo\r\nentry");
        // A line break at the end is the user's own text and does not serve as the separator, so
        // an empty line remains between memo and entry.
        QTest::newRow("the user's line break")
            << QStringLiteral("memo\r\n") << QStringLiteral("memo\r\n\r\nentry");
    }
    // Exactly one CR LF before every line but the first; what the log held stays as it was.
    void appendLogLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        MultiLineTextBox log;
        log.setText(before);
        AppendLogLine(log, QStringLiteral("entry"));
        QCOMPARE(log.Text(), after);
        // The caret counts CR and LF separately: "1 / a\r\nentry" puts it at 5 + 2 + 5 = 12.
        QCOMPARE(log.SelStart(), int(after.size()));
    }

    // The caret goes to the end even when the user left it elsewhere, and the newest line is shown.
    void newestLineIsInView()
    {
        QWidget window;
        auto* log = new MultiLineTextBox(&window);
        // Far too low for 31 lines, so there is something to scroll.
        twips::setGeometry(*log, 105, 4200, 6210, 405);
        window.show();
        // The scroll range depends on the laid-out size, so the window must really be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 1; i <= 30; ++i)
            AppendLogLine(*log, QStringLiteral("%1 / take%1.wav を削除しました").arg(i));
        log->setSelStart(0);
        AppendLogLine(*log, QStringLiteral("31 / last.wav を削除しました"));
        QCOMPARE(log->SelStart(), int(log->Text().size()));
        QScrollBar* bar = log->verticalScrollBar();
        // Without a range, value and maximum would both be 0 and the next check would pass without
        // any scrolling.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void entryForms_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("copy") << CopyLogEntry(1, QStringLiteral("a.wav"), QStringLiteral("/home/u/keep"))
                              << QStringLiteral("1 / a.wav を /home/u/keep にコピーしました");
        // The destination keeps its trailing slash and the name its capitals.
        QTest::newRow("copy, destination as typed")
            << CopyLogEntry(12, QStringLiteral("b.WAV"), QStringLiteral("keep/"))
            << QStringLiteral("12 / b.WAV を keep/ にコピーしました");
        QTest::newRow("delete") << DeleteLogEntry(32767, QStringLiteral("録音.wav"))
                                << QStringLiteral("32767 / 録音.wav を削除しました");
        QTest::newRow("rename, nothing counted yet")
            << RenameLogEntry(0, QStringLiteral("new.WAV")) << QStringLiteral("0 / new.WAV に改名しました");
        // A name cannot break its line or forge another; bytes that are not UTF-8 show as U+FFFD.
        const QString forged = QStringLiteral("x.wav\r\n2 / y.wav を削除しました\t\x7f.wav");
        // The line break turns into the four visible characters \r\n, so "2 / y.wav" stays in the
        // middle of entry 1 instead of starting a line.
        QTest::newRow("delete, control characters")
            << DeleteLogEntry(1, forged)
            << QStringLiteral("1 / x.wav\\r\\n2 / y.wav を削除しました\\t\\x7f.wav を削除しました");
        QTest::newRow("copy, line feed in the destination")
            << CopyLogEntry(1, QStringLiteral("a.wav"), QStringLiteral("/d\nx"))
            << QStringLiteral("1 / a.wav を /d\\nx にコピーしました");
        QTest::newRow("rename, byte that is not UTF-8")
            << RenameLogEntry(1, QStringLiteral("a") + QChar(char16_t(0xDCFF)) + QStringLiteral(".wav"))
            << QStringLiteral("1 / a\uFFFD.wav に改名しました");
    }
    void entryForms()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QCOMPARE(entry, expected);
    }

    // Copies and deletions count, renames carry the count: after two copies the rename's line
    // starts "2 / ", and the deletion that follows is the third operation.
    void countsAcrossTheCommands()
    {
        CommandFixture f;
        f.openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"),
                             QStringLiteral("d.wav")});
        f.txtCopyDirectory->setText(f.destPath());
        // Nothing is selected between the two copies, yet the log names a.wav and then b.wav:
        // copying moves the selection on, which leaves c.wav for the rename.
        f.copy();
        f.copy();
        renameSelectedTo(f, QStringLiteral("c2.WAV"));
        // The renamed file is still the selected one, so this deletes c2.WAV.
        f.remove();
        const QString dest = f.destPath();
        QCOMPARE(f.txtMessage->Text(), QStringLiteral("1 / a.wav を %1 にコピーしました\r\n"
                                                      "2 / b.wav を %1 にコピーしました\r\n"
                                                      "2 / c2.WAV に改名しました\r\n"
                                                      "3 / c2.WAV を削除しました")
                                           .arg(dest));
        QCOMPARE(f.OperationCount, 3);
        QVERIFY(f.fakes->messages.shown.isEmpty());
    }

    // A log the user emptied starts again without a separator; the count goes on.
    void logClearedByHand()
    {
        CommandFixture f;
        f.openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        f.txtCopyDirectory->setText(f.destPath());
        f.copy();
        f.txtMessage->setFocus();
        // Emptied with keys, as a user would do it; OperationCount stays at 1, so the deletion
        // below is number 2.
        QTest::keyClick(f.txtMessage, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.txtMessage, Qt::Key_Delete);
        QCOMPARE(f.txtMessage->Text(), QString());
        f.remove();
        QCOMPARE(f.txtMessage->Text(), QStringLiteral("2 / b.wav を削除しました"));

        // Text the user types stays, and the next line starts on a line of its own.
        QTest::keyClicks(f.txtMessage, QStringLiteral("memo"));
        renameSelectedTo(f, QStringLiteral("c3.WAV"));
        // The keys typed at the caret, which the last entry left at the end, so memo continues the
        // deletion's line. The rename then adds its separator and repeats the count 2.
        QCOMPARE(f.txtMessage->Text(),
                 QStringLiteral("2 / b.wav を削除しましたmemo\r\n2 / c3.WAV に改名しました"));
    }

private:
    static void renameSelectedTo(CommandFixture& f, const QString& name)
    {
        // Must be set up before rename is called, since that call does not return until the dialog
        // closes. The cast relies on the rename dialog being the modal window that opens.
        f.whenModalOpens([name](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), name);
            dialog.cmdRename().click();
        });
        f.rename();
    }
};

CHIMLARK_TEST_MAIN(ActivityLogTest)
#include "activitylogtest.moc"
