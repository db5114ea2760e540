// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "fakeservices.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/taborder.h"
#include "widgets/textbox.h"
#include "widgets/windowkeys.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace chimlark;
using chimlark::test::FakeVolumes;
using chimlark::test::TestDir;

namespace {

//! A window shaped like the main one: frames with controls inside, buttons around them, the
//! Default and Cancel buttons set. Controls are made in another order than the tab order.
struct Window
{
    // Builds the window in a fixed order: controls with their object names, geometry, tab order,
    // key handling, then the click spies. The lists keep using the volume service passed in, so it
    // has to outlive the window. The controls are children of the widget or of its frames and are
    // deleted with it.
    explicit Window(VolumeService& volumes)
    {
        rename = new CommandButton(QStringLiteral("改名(&Rename)"), &widget);
        rename->setObjectName(QStringLiteral("rename"));
        copyFrame = new Frame(QStringLiteral("コピー先のディレクトリ(C&opyDirectory)"), &widget);
        copyFrame->setObjectName(QStringLiteral("copyFrame"));
        copyText = new TextBox(copyFrame);
        copyText->setObjectName(QStringLiteral("copyText"));
        browse = new CommandButton(QStringLiteral("参照(&Browse)..."), copyFrame);
        browse->setObjectName(QStringLiteral("browse"));
        log = new MultiLineTextBox(&widget);
        log->setObjectName(QStringLiteral("log"));
        waveFrame =
            new Frame(QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)"), &widget);
        waveFrame->setObjectName(QStringLiteral("waveFrame"));
        spin = new SpinButton(waveFrame);
        spin->setObjectName(QStringLiteral("spin"));
        play = new CommandButton(QStringLiteral("鳴らす(&Wave)"), waveFrame);
        play->setObjectName(QStringLiteral("play"));
        files = new FileListBox(waveFrame);
        files->setObjectName(QStringLiteral("files"));
        drives = new DriveListBox(volumes, waveFrame);
        drives->setObjectName(QStringLiteral("drives"));
        directories = new DirListBox(volumes, waveFrame);
        directories->setObjectName(QStringLiteral("directories"));
        label = new Label(QStringLiteral("愛"), &widget);
        label->setObjectName(QStringLiteral("label"));
        help = new CommandButton(QStringLiteral("ﾍﾙﾌﾟ(&?)"), &widget);
        help->setObjectName(QStringLiteral("help"));
        copy = new CommandButton(QStringLiteral("コピー(&Copy)"), &widget);
        copy->setObjectName(QStringLiteral("copy"));
        exit = new CommandButton(QStringLiteral("終了(e&Xit)"), &widget);
        exit->setObjectName(QStringLiteral("exit"));

        waveFrame->setGeometry(5, 20, 420, 200);
        directories->setGeometry(10, 20, 220, 120);
        drives->setGeometry(10, 150, 220, 22);
        files->setGeometry(240, 20, 150, 100);
        play->setGeometry(240, 130, 110, 28);
        spin->setGeometry(360, 125, 36, 50);
        copyFrame->setGeometry(5, 225, 420, 60);
        copyText->setGeometry(10, 20, 280, 28);
        browse->setGeometry(300, 20, 100, 28);
        log->setGeometry(5, 290, 420, 30);
        copy->setGeometry(5, 325, 90, 30);
        rename->setGeometry(100, 325, 90, 30);
        exit->setGeometry(195, 325, 90, 30);
        help->setGeometry(290, 325, 90, 30);
        label->move(0, 0);
        widget.resize(440, 370);

        // The frames and the label are in the list although they take no focus. Their place
        // matters: a frame's access key goes to the control listed after it, directories for
        // waveFrame and copyText for copyFrame. The order also crosses the frames, since spin lies
        // in waveFrame but comes after log.
        applyTabOrder({exit, waveFrame, directories, drives, files, play, help, label, copy, copyFrame,
                       copyText, log, spin, browse, rename});
        keys = new WindowKeys(&widget);
        keys->setDefaultButton(play);
        keys->setCancelButton(rename);
        // Enter belongs to the directory list, which opens the chosen entry with it. Escape is not
        // exempted and still presses rename from there.
        keys->exemptFromEnter(directories);
        // One spy for each button, in the order of buttons(); pressed() pairs the two by index.
        for (CommandButton* button : buttons())
            spies.emplace_back(std::make_unique<QSignalSpy>(button, &CommandButton::clicked));
    }

    // The constructor and pressed() both walk this list, so its order and length must stay the
    // same for the life of the window.
    QList<CommandButton*> buttons() const { return {exit, play, help, copy, browse, rename}; }

    //! The captions of the buttons pressed since the last call.
    QStringList pressed()
    {
        QStringList result;
        const QList<CommandButton*> all = buttons();
        for (int i = 0; i < all.size(); ++i) {
            // A button clicked twice is listed twice, so a doubled press shows up in the
            // comparison. The captions come in the order of buttons(), not of the presses: rename
            // followed by exit gives exit, rename.
            for (int n = 0; n < spies.at(i)->count(); ++n)
                result.append(all.at(i)->Caption());
            // Clearing makes the next call start from zero, so a test can check one key after
            // another.
            spies.at(i)->clear();
        }
        return result;
    }

    // Looks for the object names set in the constructor. It takes the address of a reference, so
    // the result is not null.
    QWidget* control(const QString& name) const { return &controlNamed(widget, name); }

    // Declared before the spies, so it is destroyed after them, and its child controls are still
    // there while the spies go.
    QWidget widget;
    CommandButton* exit;
    Frame* waveFrame;
    DirListBox* directories;
    DriveListBox* drives;
    FileListBox* files;
    CommandButton* play;
    CommandButton* help;
    Label* label;
    CommandButton* copy;
    Frame* copyFrame;
    TextBox* copyText;
    MultiLineTextBox* log;
    SpinButton* spin;
    CommandButton* browse;
    CommandButton* rename;
    WindowKeys* keys;
    // Held by pointer because a QSignalSpy is a QObject and cannot be copied or moved when the
    // vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

// Tests the keyboard handling of a whole window: starting focus, tab order, Enter, Escape, access
// keys and the spin control. The usual path is focus() to place the keyboard, a key sent through
// QTest, then pressed() to see which buttons were clicked. A new folder and window are made for
// each test function and each data row, so a test can disable controls without enabling them
// again.
class KeysAndFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithFocusOnFirstControl();
    void opensWithFocusOnFirstThatCanTakeIt_data();
    void opensWithFocusOnFirstThatCanTakeIt();
    void tabOrder();
    void enterPressesFocusedOrDefault_data();
    void enterPressesFocusedOrDefault();
    void disabledDefaultIsNotPressed();
    void escapePressesCancel_data();
    void escapePressesCancel();
    void disabledCancelIsNotPressed();
    void keysInAnotherWindowAreNotTaken();
    void enterInDirectoryListOpensEntry();
    void frameAccessKeyFocusesNextControl_data();
    void frameAccessKeyFocusesNextControl();
    void buttonAccessKey_data();
    void buttonAccessKey();
    void defaultAndCancelClickAtOnce_data();
    void defaultAndCancelClickAtOnce();
    void spinShowsFocus();
    void spinKeysPressArrows();
    void spinArrowsByMouse();

private:
    void focus(const QString& name);

    std::unique_ptr<TestDir> m_dir;
    // The window's drive and directory lists hold on to this, so it stands before m_window and is
    // destroyed after it.
    FakeVolumes m_volumes;
    std::unique_ptr<Window> m_window;
};

void KeysAndFramesTest::init()
{
    m_dir = std::make_unique<TestDir>();
    // The folder gets one subfolder to open and one WAVE file to list. Nothing in this window
    // connects the two lists, so each is given its path below.
    m_dir->createDirectory(QStringLiteral("music/sub"));
    m_dir->createWave(QStringLiteral("music/a.wav"));
    m_window = std::make_unique<Window>(m_volumes);
    m_window->directories->setPath(m_dir->filePath(QStringLiteral("music")));
    m_window->files->setPattern(QStringLiteral("*.wav"));
    m_window->files->setPath(m_dir->filePath(QStringLiteral("music")));
    m_window->widget.show();
    m_window->widget.activateWindow();
    // Focus exists only in the active window; without this wait QApplication::focusWidget() could
    // be null and the tests would fail at random.
    QVERIFY(QTest::qWaitForWindowActive(&m_window->widget));
}

void KeysAndFramesTest::cleanup()
{
    // The window goes first, while the folder its lists show is still there.
    m_window.reset();
    m_dir.reset();
}

void KeysAndFramesTest::focus(const QString& name)
{
    QWidget* control = m_window->control(name);
    QVERIFY2(control, qPrintable(name));
    control->setFocus(Qt::OtherFocusReason);
    // A disabled or hidden control refuses the focus. Checking here shows that the setup failed,
    // rather than the key handling under test.
    QCOMPARE(QApplication::focusWidget(), control);
}

void KeysAndFramesTest::opensWithFocusOnFirstControl()
{
    // exit is made after the other buttons but comes first in the tab order, so a window that
    // followed the order of creation would not start on it.
    QCOMPARE(QApplication::focusWidget(), m_window->exit);
}

void KeysAndFramesTest::opensWithFocusOnFirstThatCanTakeIt_data()
{
    QTest::addColumn<bool>("firstDisabled");
    QTest::addColumn<bool>("focusSetByCode");
    QTest::addColumn<int>("expected"); // index in {label, first, second, third}

    // The rows expect indexes 1, 2 and 3. The label at index 0 heads the tab order but takes no
    // focus, so it has to be passed over in each case.
    QTest::newRow("first") << false << false << 1;
    QTest::newRow("first disabled") << true << false << 2;
    QTest::newRow("focus set by the window's code") << false << true << 3;
}

void KeysAndFramesTest::opensWithFocusOnFirstThatCanTakeIt()
{
    QFETCH(bool, firstDisabled);
    QFETCH(bool, focusSetByCode);
    QFETCH(int, expected);
    QWidget window;
    // The controls are made in the reverse of the tab order, so the order of creation cannot give
    // the expected answer by chance.
    auto* third = new TextBox(&window);
    auto* second = new CommandButton(QStringLiteral("B"), &window);
    auto* first = new CommandButton(QStringLiteral("A"), &window);
    auto* label = new Label(QStringLiteral("L"), &window);
    const QList<QWidget*> controls{label, first, second, third};
    applyTabOrder(controls);
    // Disabled after the tab order is set, so the starting control has to be chosen by its state
    // when the window opens, not when applyTabOrder() runs.
    first->setEnabled(!firstDisabled);
    // Focus asked for before the window is shown is remembered by Qt, and the automatic choice
    // must not replace it.
    if (focusSetByCode)
        third->setFocus();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), controls.at(expected));
}

void KeysAndFramesTest::tabOrder()
{
    // The two frames and the label are left out because Tab must not stop on them. The list ends
    // with exit again to check that Tab wraps round after rename.
    const QStringList order{QStringLiteral("exit"),  QStringLiteral("directories"), QStringLiteral("drives"),
                            QStringLiteral("files"), QStringLiteral("play"),        QStringLiteral("help"),
                            QStringLiteral("copy"),  QStringLiteral("copyText"),    QStringLiteral("log"),
                            QStringLiteral("spin"),  QStringLiteral("browse"),      QStringLiteral("rename"),
                            QStringLiteral("exit")};
    focus(order.first());
    for (const QString& next : order.mid(1)) {
        // The key goes to whatever has the focus, so the multi-line log is also shown to pass Tab
        // on instead of inserting it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_window->control(next));
    }
    // The loop has ended on exit, the first stop, so one step back must wrap to rename, the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), m_window->rename);
}

void KeysAndFramesTest::enterPressesFocusedOrDefault_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("pressed");

    // A button with the focus takes Enter itself, even the Cancel button; from the other controls
    // it goes to play. The directory list has no row here because it is exempt, and
    // enterInDirectoryListOpensEntry() covers it.
    const QString play = QStringLiteral("鳴らす(&Wave)");
    QTest::newRow("exit button takes it") << QStringLiteral("exit") << QStringLiteral("終了(e&Xit)");
    QTest::newRow("copy button takes it") << QStringLiteral("copy") << QStringLiteral("コピー(&Copy)");
    QTest::newRow("cancel button takes it") << QStringLiteral("rename") << QStringLiteral("改名(&Rename)");
    QTest::newRow("default button itself") << QStringLiteral("play") << play;
    QTest::newRow("text box") << QStringLiteral("copyText") << play;
    QTest::newRow("file list") << QStringLiteral("files") << play;
    QTest::newRow("drive list") << QStringLiteral("drives") << play;
    QTest::newRow("log") << QStringLiteral("log") << play;
    QTest::newRow("spin") << QStringLiteral("spin") << play;
}

void KeysAndFramesTest::enterPressesFocusedOrDefault()
{
    QFETCH(QString, focus);
    QFETCH(QString, pressed);
    // The fetched variable hides the method of the same name, hence this->.
    this->focus(focus);
    const QString logBefore = m_window->log->Text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_window->pressed(), QStringList{pressed});
    // The main Enter key and the one on the keypad have different key codes, and both must work.
    // pressed() emptied the spies, so one caption is expected again, not two.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_window->pressed(), QStringList{pressed});
    // The key is the button's, not the text's.
    QCOMPARE(m_window->log->Text(), logBefore);
}

void KeysAndFramesTest::disabledDefaultIsNotPressed()
{
    // With the Default button disabled, Enter in a text box presses nothing and does not pass to
    // some other button. A button that has the focus still takes the key.
    m_window->play->setEnabled(false);
    focus(QStringLiteral("copyText"));
    QTest::keyClick(m_window->copyText, Qt::Key_Return);
    QCOMPARE(m_window->pressed(), QStringList{});
    focus(QStringLiteral("exit"));
    QTest::keyClick(m_window->exit, Qt::Key_Return);
    QCOMPARE(m_window->pressed(), QStringList{m_window->exit->Caption()});
}

void KeysAndFramesTest::escapePressesCancel_data()
{
    QTest::addColumn<QString>("focus");
    // Escape goes to rename from wherever the focus is: from other buttons, from the Default
    // button, from the directory list that keeps Enter for itself, and from rename.
    for (const char* name :
         {"copyText", "files", "exit", "play", "directories", "drives", "log", "spin", "rename"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void KeysAndFramesTest::escapePressesCancel()
{
    QFETCH(QString, focus);
    this->focus(focus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(m_window->pressed(), QStringList{m_window->rename->Caption()});
}

void KeysAndFramesTest::disabledCancelIsNotPressed()
{
    m_window->rename->setEnabled(false);
    // Tried from a text box and from a button, since a focused button must not take Escape in
    // place of the disabled one.
    for (const char* name : {"copyText", "exit"}) {
        focus(QString::fromUtf8(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_window->pressed(), QStringList{});
    }
}

// A dialog over the window has keys of its own: the window's Default and Cancel must not see them.
void KeysAndFramesTest::keysInAnotherWindowAreNotTaken()
{
    // The dialog is a child of the window's widget, so its controls descend from that widget too.
    // Key handling that went by parentage instead of by window would press play and rename here.
    QDialog dialog(&m_window->widget);
    auto* text = new TextBox(&dialog);
    auto* ok = new CommandButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new CommandButton(QStringLiteral("キャンセル"), &dialog);
    text->move(0, 0);
    ok->move(0, 40);
    cancel->move(100, 40);
    WindowKeys dialogKeys(&dialog);
    dialogKeys.setDefaultButton(ok);
    dialogKeys.setCancelButton(cancel);
    QSignalSpy okClicks(ok, &CommandButton::clicked);
    QSignalSpy cancelClicks(cancel, &CommandButton::clicked);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    text->setFocus();

    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(okClicks.count(), 1);
    QTest::keyClick(text, Qt::Key_Escape);
    QCOMPARE(cancelClicks.count(), 1);
    // The window's spies cover both keys sent above, so this one check is enough for Enter and
    // Escape.
    QCOMPARE(m_window->pressed(), QStringList{});
}

void KeysAndFramesTest::enterInDirectoryListOpensEntry()
{
    focus(QStringLiteral("directories"));
    const QString sub = m_dir->filePath(QStringLiteral("music/sub"));
    // One step down goes from the open folder to sub, the single folder inside it, and Enter then
    // opens it.
    QTest::keyClick(m_window->directories, Qt::Key_Down);
    QTest::keyClick(m_window->directories, Qt::Key_Return);
    QCOMPARE(m_window->directories->Path(), sub);
    // Shows that exemptFromEnter() works: without it, play would have been clicked as well.
    QCOMPARE(m_window->pressed(), QStringList{});
}

void KeysAndFramesTest::frameAccessKeyFocusesNextControl_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("expected");

    // An empty second value disables nothing. The target depends on the frame and not on where the
    // focus was: from play, inside the same frame, Alt+D still goes back to directories. With
    // directories disabled, the search goes on to drives.
    QTest::newRow("directory frame") << int(Qt::Key_D) << QString() << QStringLiteral("exit")
                                     << QStringLiteral("directories");
    QTest::newRow("from inside the frame")
        << int(Qt::Key_D) << QString() << QStringLiteral("play") << QStringLiteral("directories");
    QTest::newRow("copy frame") << int(Qt::Key_O) << QString() << QStringLiteral("exit")
                                << QStringLiteral("copyText");
    QTest::newRow("next one disabled") << int(Qt::Key_D) << QStringLiteral("directories")
                                       << QStringLiteral("exit") << QStringLiteral("drives");
    QTest::newRow("from a text box") << int(Qt::Key_D) << QString() << QStringLiteral("copyText")
                                     << QStringLiteral("directories");
}

void KeysAndFramesTest::frameAccessKeyFocusesNextControl()
{
    QFETCH(int, key);
    QFETCH(QString, disabled);
    QFETCH(QString, from);
    QFETCH(QString, expected);
    if (!disabled.isEmpty())
        m_window->control(disabled)->setEnabled(false);
    focus(from);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->control(expected));
    // Moving the focus by an access key must not click a button on the way.
    QCOMPARE(m_window->pressed(), QStringList{});
}

void KeysAndFramesTest::buttonAccessKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");

    // The letters are those marked with & in the captions set by Window: &Wave, e&Xit and &Rename.
    QTest::newRow("Alt+W") << int(Qt::Key_W) << QStringLiteral("play");
    QTest::newRow("Alt+X") << int(Qt::Key_X) << QStringLiteral("exit");
    QTest::newRow("Alt+R") << int(Qt::Key_R) << QStringLiteral("rename");
}

void KeysAndFramesTest::buttonAccessKey()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    focus(QStringLiteral("copyText"));
    // The cast holds because the three names in the data belong to command buttons; a row naming
    // another kind of control would break it.
    auto* target = static_cast<CommandButton*>(m_window->control(button));
    // A spy of its own, since pressed() clears the window's spies and the count is needed again at
    // the end.
    QSignalSpy clicks(target, &CommandButton::clicked);
    QTest::keyClick(m_window->copyText, Qt::Key(key), Qt::AltModifier);
    // The click comes with the key, not after an animation; the press is shown afterwards.
    QCOMPARE(clicks.count(), 1);
    // The button still looks pressed right after the key, although its click has already been
    // sent.
    QVERIFY(target->isDown());
    QCOMPARE(m_window->pressed(), QStringList{target->Caption()});
    // The letter is used up as an access key and must not be typed into the box that has the
    // focus.
    QCOMPARE(m_window->copyText->Text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!target->isDown(), 1000);
    // Still 1 after the button has come up: the delayed release changes the look and sends no
    // second click.
    QCOMPARE(clicks.count(), 1);
}

void KeysAndFramesTest::defaultAndCancelClickAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");

    QTest::newRow("Enter, Default") << int(Qt::Key_Return) << QStringLiteral("play");
    QTest::newRow("Escape, Cancel") << int(Qt::Key_Escape) << QStringLiteral("rename");
}

void KeysAndFramesTest::defaultAndCancelClickAtOnce()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    // Focus is on a list, so the click has to come from the window's key handling and not from a
    // button that has the focus.
    focus(QStringLiteral("files"));
    auto* target = static_cast<CommandButton*>(m_window->control(button));
    QSignalSpy clicks(target, &CommandButton::clicked);
    QTest::keyClick(m_window->files, Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(target->isDown());
    // The button must come up by itself; the wait allows for the time it is shown pressed.
    QTRY_VERIFY_WITH_TIMEOUT(!target->isDown(), 1000);
}

void KeysAndFramesTest::spinShowsFocus()
{
    SpinButton* spin = m_window->spin;
    focus(QStringLiteral("browse"));
    // The picture without focus is taken first and serves twice, for the difference with focus and
    // for the return to the same look afterwards.
    const QImage unfocused = spin->grab().toImage();
    // The keyboard lands on it, as a user reaches it.
    QTest::keyClick(m_window->browse, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), spin);
    const QImage focused = spin->grab().toImage();
    QVERIFY2(focused != unfocused, "the spin control looks the same with the focus as without");
    // browse follows spin in the tab order, so this puts the focus back where it was when the
    // first picture was taken.
    QTest::keyClick(spin, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != spin);
    QCOMPARE(spin->grab().toImage(), unfocused);
}

void KeysAndFramesTest::spinKeysPressArrows()
{
    SpinButton* spin = m_window->spin;
    QSignalSpy ups(spin, &SpinButton::SpinUp);
    QSignalSpy downs(spin, &SpinButton::SpinDown);

    // Arrow keys elsewhere are not the spin control's.
    focus(QStringLiteral("copyText"));
    QTest::keyClick(m_window->copyText, Qt::Key_Up);
    // The sum covers both directions, so neither signal may have been sent.
    QCOMPARE(ups.count() + downs.count(), 0);

    focus(QStringLiteral("spin"));
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(downs.count(), 0);
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(downs.count(), 2);
    // A held key repeats.
    QTest::keyPress(spin, Qt::Key_Up);
    // QTest has no call for a repeated key, so the event is built by hand; the last argument marks
    // it as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(spin, &repeat);
    QTest::keyRelease(spin, Qt::Key_Up);
    // One from the first click, one from the press and one from the repeat make 3. The release
    // adds none.
    QCOMPARE(ups.count(), 3);
    // Qt can move the focus between controls with arrow keys, so this checks that the spin control
    // uses them up.
    QCOMPARE(QApplication::focusWidget(), spin);

    spin->setEnabled(false);
    // The key is sent straight to the control, because a disabled widget gives up the focus and
    // would not get it otherwise.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(ups.count(), 3);
}

void KeysAndFramesTest::spinArrowsByMouse()
{
    SpinButton* spin = m_window->spin;
    QSignalSpy ups(spin, &SpinButton::SpinUp);
    QSignalSpy downs(spin, &SpinButton::SpinDown);
    // bottom() is the last row inside the rectangle, so arrows that just touch still pass: two
    // halves of the 50-pixel control would give 24 < 25.
    QVERIFY(spin->upperArrow()->geometry().bottom() < spin->lowerArrow()->geometry().top());

    QTest::mouseClick(spin->upperArrow(), Qt::LeftButton);
    QCOMPARE(ups.count(), 1);
    QTest::mouseClick(spin->lowerArrow(), Qt::LeftButton);
    QCOMPARE(downs.count(), 1);
    // The arrows are buttons too, but clicking them must not set off one of the window's command
    // buttons.
    QCOMPARE(m_window->pressed(), QStringList{});

    // Disabling the spin control disables its child arrows with it, so a click sent directly to an
    // arrow adds nothing.
    spin->setEnabled(false);
    QTest::mouseClick(spin->upperArrow(), Qt::LeftButton);
    QCOMPARE(ups.count(), 1);
}

CHIMLARK_TEST_MAIN(KeysAndFramesTest)
#include "keysandframestest.moc"
