// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "testmain.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"

#include <QAccessible>
#include <QTest>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! Every accessible object below the interface, depth first, as "role name" lines.
void collect(QAccessibleInterface* face, QList<QAccessibleInterface*>& found)
{
    // The interface goes in before its children, so the list begins with the root. The pointers
    // belong to Qt's accessibility cache and must not be deleted by the caller.
    found.append(face);
    for (int i = 0; i < face->childCount(); ++i) {
        // A null child is skipped, so callers can use every collected entry without checking it.
        if (QAccessibleInterface* child = face->child(i))
            collect(child, found);
    }
}

} // namespace

//! The main window's accessible tree, as the accessibility bridge reads it.
class AccessibleTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void rolesAndNamesSayWhatEachControlIs();
    void assistiveNamesAndDescriptions_data();
    void assistiveNamesAndDescriptions();
    void neitherTheMeasuringLabelNorAColumnNumberIsRead();
    void accessKeysAreTheOnesThatFocusTheControl_data();
    void accessKeysAreTheOnesThatFocusTheControl();
    void frameKeyPassesToTheControlItNowFocuses();
    void spinControlTellsTheFilePosition();
};

// Checks the window, the spin control and the drive list by asking for their interfaces directly,
// without walking the tree.
void AccessibleTreeTest::rolesAndNamesSayWhatEachControlIs()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), w.windowTitle());

    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(&w.spnWave());
    QCOMPARE(spin->role(), QAccessible::SpinBox);
    // Its two arrows, the focus frame that only draws left out.
    QCOMPARE(spin->childCount(), 2);
    // The order matters as well as the texts: index 0 is the arrow to the previous file, index 1
    // the one to the next.
    QCOMPARE(spin->child(0)->text(QAccessible::Name), QStringLiteral("前のファイル"));
    QCOMPARE(spin->child(1)->text(QAccessible::Name), QStringLiteral("次のファイル"));

    QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(&w.drvWave());
    QCOMPARE(drives->role(), QAccessible::ComboBox);
    QCOMPARE(drives->text(QAccessible::Name), QStringLiteral("ドライブ"));
    QCOMPARE(drives->text(QAccessible::Value), w.drvWave().currentText());
    // Two empty strings would also compare equal above, so this makes sure the value comparison
    // had a drive to compare.
    QVERIFY(!w.drvWave().currentText().isEmpty());
    // The list that drops down is still there to read the drives from.
    QCOMPARE(drives->childCount(), 1);
    // The child has to be the combo box's own view, and looking it up must lead back to index 0,
    // so that a reader can go down into the list and up again.
    QCOMPARE(drives->child(0)->object(), w.drvWave().view());
    QCOMPARE(drives->indexOfChild(drives->child(0)), 0);
    // One accessible child per drive, with nothing extra such as a header counted in.
    QCOMPARE(drives->child(0)->childCount(), w.drvWave().count());
}

// What assistive technology reads for the controls a caption does not name, word for word.
void AccessibleTreeTest::assistiveNamesAndDescriptions_data()
{
    // The first column is the object name by which the test finds the widget; the other two are
    // the exact texts expected from its interface.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("dirWave") << QStringLiteral("dirWave") << QStringLiteral("ディレクトリ一覧")
                             << QStringLiteral("ダブルクリックまたは Enter で、そのディレクトリを開きます");
    QTest::newRow("drvWave") << QStringLiteral("drvWave") << QStringLiteral("ドライブ")
                             << QStringLiteral("ＷＡＶＥファイルのあるドライブを選びます");
    QTest::newRow("filWave")
        << QStringLiteral("filWave") << QStringLiteral("ＷＡＶＥファイル一覧")
        << QStringLiteral(
               "選んだファイルを鳴らす・コピー・削除・改名します。ダブルクリックで鳴らし、F5 で読み直します");
    QTest::newRow("txtCopyDirectory")
        << QStringLiteral("txtCopyDirectory") << QStringLiteral("コピー先のディレクトリ")
        << QStringLiteral("コピーしたファイルを置くディレクトリのパス");
    QTest::newRow("txtMessage") << QStringLiteral("txtMessage") << QStringLiteral("操作の記録")
                                << QStringLiteral("この起動で行ったコピー・削除・改名の記録");
    QTest::newRow("spnWave") << QStringLiteral("spnWave") << QStringLiteral("ファイルの移動")
                             << QStringLiteral(
                                    "上の矢印で前のファイル、下の矢印で次のファイルを選んで鳴らします");
}

void AccessibleTreeTest::assistiveNamesAndDescriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    // The search goes through all descendants, so controls inside the frames are found too. A
    // misspelt name in the table gives null and stops at the check below, before the pointer is
    // used.
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(face->text(QAccessible::Description), description);
}

// Walks the whole tree for texts that have no meaning to a listener, then checks that the window's
// child list and its index lookup agree with each other.
void AccessibleTreeTest::neitherTheMeasuringLabelNorAColumnNumberIsRead()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    QList<QAccessibleInterface*> all;
    collect(QAccessible::queryAccessibleInterface(&w), all);
    QStringList names;
    for (QAccessibleInterface* face : all)
        names.append(face->text(QAccessible::Name));
    // This is the reference glyph that the label holds for measuring the font. The joined names
    // are printed on failure, to show what was read instead.
    QVERIFY2(!names.contains(QStringLiteral("愛")), qPrintable(names.join(u'|')));
    // A tree widget whose header text was never set shows the column number, so "1" here would
    // mean that the directory list's header had come through with its default.
    QVERIFY2(!names.contains(QStringLiteral("1")), qPrintable(names.join(u'|')));
    // What the window lists it can also find again.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    for (int i = 0; i < window->childCount(); ++i)
        QCOMPARE(window->indexOfChild(window->child(i)), i);
    // Leaving the label out of the children is not enough: asked for directly, it must also be
    // reported as no child of the window, which is what -1 means.
    QCOMPARE(window->indexOfChild(QAccessible::queryAccessibleInterface(&w.lblCheckFontSize())), -1);
    // The header item does carry a proper text, so the column has a real title in place of its
    // number.
    QCOMPARE(w.dirWave().headerItem()->text(0), QStringLiteral("ディレクトリ"));
}

void AccessibleTreeTest::accessKeysAreTheOnesThatFocusTheControl_data()
{
    // An empty key means that the control must report no accelerator at all.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::newRow("button") << QStringLiteral("cmdCopy") << QStringLiteral("Alt+C");
    // Alt+D appears twice in this table, for this button and for the frame around the directory
    // list; each reports it independently of the other.
    QTest::newRow("button sharing the frame's key") << QStringLiteral("cmdDelete") << QStringLiteral("Alt+D");
    QTest::newRow("button in a frame") << QStringLiteral("cmdBrowse") << QStringLiteral("Alt+B");
    QTest::newRow("frame") << QStringLiteral("fraWaveDirectory") << QStringLiteral("Alt+D");
    QTest::newRow("text box the frame's key focuses")
        << QStringLiteral("txtCopyDirectory") << QStringLiteral("Alt+O");
    // The frame's key focuses the directory list, not these.
    QTest::newRow("drive list") << QStringLiteral("drvWave") << QString();
    QTest::newRow("spin control") << QStringLiteral("spnWave") << QString();
    QTest::newRow("log") << QStringLiteral("txtMessage") << QString();
}

void AccessibleTreeTest::accessKeysAreTheOnesThatFocusTheControl()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY(widget);
    const QString told = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Accelerator);
    // Both sides are lowered so that only the key combination counts, not how its letters are
    // written. A null and an empty string compare equal, which covers the rows without a key.
    QCOMPARE(told.toLower(), key.toLower());
}

// The key reported depends on the current state: with the directory list enabled, the drive list
// reports none, as the table above expects.
void AccessibleTreeTest::frameKeyPassesToTheControlItNowFocuses()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    // With its first target disabled, the frame's key moves on to the drive list. The spin control
    // still reports nothing, so the key is told for the control that would take the focus and not
    // for everything in the frame.
    w.dirWave().setEnabled(false);
    QCOMPARE(QAccessible::queryAccessibleInterface(&w.drvWave())->text(QAccessible::Accelerator),
             QStringLiteral("Alt+D"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&w.spnWave())->text(QAccessible::Accelerator), QString());
}

// Follows the values of one interface through a start on three files, a step to the next file and
// a change to a directory without files.
void AccessibleTreeTest::spinControlTellsTheFilePosition()
{
    MainWindowFixture f;
    const QString music = f.dir.createDirectory(QStringLiteral("music"));
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        f.dir.createWave(QStringLiteral("music/") + QString::fromUtf8(name));
    f.dir.createDirectory(QStringLiteral("empty"));
    // Saved before the window is started, so that it opens on the three files.
    f.saveSetting(QStringLiteral("InitDirectory"), music);
    frmChimlark32& w = f.start();
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(&w.spnWave())->valueInterface();
    QVERIFY(value);
    // Reads minimum, current and maximum afresh at each call, so the same interface has to follow
    // the file list as it changes.
    auto told = [value] {
        return QList<int>{value->minimumValue().toInt(), value->currentValue().toInt(),
                          value->maximumValue().toInt()};
    };
    // Positions count from 1: the first of three files is selected after the start, and the step
    // below moves from 1 to 2 while the limits stay as they are.
    QCOMPARE(told(), (QList<int>{1, 1, 3}));
    w.StepNext();
    QCOMPARE(told(), (QList<int>{1, 2, 3}));
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    w.dirWave().setPath(f.dir.filePath(QStringLiteral("empty")));
    // With no file there is no position, so the minimum drops from 1 to 0 along with the other two
    // and the range never has its minimum above its maximum.
    QCOMPARE(told(), (QList<int>{0, 0, 0}));
}

CHIMLARK_TEST_MAIN(AccessibleTreeTest)
#include "accessibletreetest.moc"
