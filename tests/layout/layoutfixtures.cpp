// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "layoutfixtures.h"

#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QTest>

namespace chimlark::test {

// Builds windows of unconnected controls for the layout code to arrange, and lets a test look at
// them by name afterwards. A derived constructor creates the widgets under the window made here,
// gives them start geometry in twips and registers them through add(), which keeps them in a map
// and hands the typed pointer back for a field. controls() then packs those fields into the struct
// the layout takes, and control() with reportedGeometry() reads the outcome. Parents have to be
// created before the controls placed in them.
ControlSet::ControlSet() : m_window(std::make_unique<QWidget>())
{
    // Registered like the controls, so a table of expected rectangles can name the window too.
    add(QStringLiteral("window"), m_window.get());
}

// The map's pointers own nothing: the controls go with the window that parents them. Members die
// in reverse order of declaration, so m_window and its list boxes are gone before the m_volumes
// they were built on.
ControlSet::~ControlSet() = default;

QWidget& ControlSet::control(const QString& name) const
{
    // QMap gives a null pointer for a key it lacks, so a misspelled name stops the run here, with
    // the name printed, before anything is dereferenced.
    QWidget* widget = m_controls.value(name);
    if (!widget)
        qFatal("no control named %s in the control set", qPrintable(name));
    return *widget;
}

void ControlSet::show()
{
    m_window->show();
    // The frame is known only once the window is exposed, hence the wait. On failure QVERIFY
    // returns from the function it stands in, which is show() and not the calling test.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

MainWindowControlSet::MainWindowControlSet()
{
    QWidget* w = m_window.get();
    // Set before the children exist; they inherit it unless they choose a font of their own.
    w->setFont(controlFont());
    // Fixed, as the real window is: its size can only change through the layout.
    twips::setGeometry(*w, 2355, 1470, 7485, 5490);
    // At 96 DPI a pixel is 15 twips, so this pins 499 x 366 px as both minimum and maximum.
    w->setFixedSize(w->size());
    // In pixels and after the twips geometry, so the window starts at (50, 60) whatever the DPI;
    // the expected rectangles count on it.
    w->move(50, 60);

    cmdExit = add(QStringLiteral("cmdExit"), new CommandButton(QStringLiteral("終了(e&Xit)"), w));
    twips::setGeometry(*cmdExit, 4515, 4725, 1380, 450);
    fraWaveDirectory =
        add(QStringLiteral("fraWaveDirectory"),
            new Frame(QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)"), w));
    twips::setGeometry(*fraWaveDirectory, 105, 315, 6210, 2850);
    // Children of a frame are placed from the frame's corner: 210, 420 here is 315, 735 in the
    // window, the frame being at 105, 315.
    dirWave = add(QStringLiteral("dirWave"), new DirListBox(m_volumes, fraWaveDirectory));
    twips::setGeometry(*dirWave, 210, 420, 3375, 1830);
    drvWave = add(QStringLiteral("drvWave"), new DriveListBox(m_volumes, fraWaveDirectory));
    twips::setGeometry(*drvWave, 210, 2310, 3375, 315);
    // Overrides the 315 twips (21 px at 96 DPI) just given, and holds the list at 24 px through
    // the layout.
    drvWave->setFixedHeight(driveListHeight);
    filWave = add(QStringLiteral("filWave"), new FileListBox(fraWaveDirectory));
    twips::setGeometry(*filWave, 3780, 420, 2220, 1590);
    cmdWave =
        add(QStringLiteral("cmdWave"), new CommandButton(QStringLiteral("鳴らす(&Wave)"), fraWaveDirectory));
    twips::setGeometry(*cmdWave, 3780, 2205, 1695, 435);
    cmdHelp = add(QStringLiteral("cmdHelp"), new CommandButton(QStringLiteral("ﾍﾙﾌﾟ(&?)"), w));
    twips::setGeometry(*cmdHelp, 5985, 4725, 1380, 450);
    cmdCopy = add(QStringLiteral("cmdCopy"), new CommandButton(QStringLiteral("コピー(&Copy)"), w));
    twips::setGeometry(*cmdCopy, 105, 4725, 1380, 450);
    fraCopyDirectory = add(QStringLiteral("fraCopyDirectory"),
                           new Frame(QStringLiteral("コピー先のディレクトリ(C&opyDirectory)"), w));
    twips::setGeometry(*fraCopyDirectory, 105, 3255, 6210, 855);
    txtCopyDirectory = add(QStringLiteral("txtCopyDirectory"), new TextBox(fraCopyDirectory));
    twips::setGeometry(*txtCopyDirectory, 105, 315, 4320, 435);
    // A fixed size, so that the expected geometry does not depend on the installed fonts.
    lblCopyRight = add(QStringLiteral("lblCopyRight"), new Label(QStringLiteral("Chimlark32"), w));
    // Pixels here too: in twips the size would vary with the DPI.
    lblCopyRight->setGeometry(7, 350, 400, 15);
    cmdDelete = add(QStringLiteral("cmdDelete"), new CommandButton(QStringLiteral("削除(&Delete)"), w));
    twips::setGeometry(*cmdDelete, 1575, 4725, 1380, 435);
    txtMessage = add(QStringLiteral("txtMessage"), new MultiLineTextBox(w));
    twips::setGeometry(*txtMessage, 105, 4200, 6210, 405);
    spnWave = add(QStringLiteral("spnWave"), new SpinButton(fraWaveDirectory));
    twips::setGeometry(*spnWave, 5565, 2100, 540, 750);
    cmdBrowse = add(QStringLiteral("cmdBrowse"),
                    new CommandButton(QStringLiteral("参照(&Browse)..."), fraCopyDirectory));
    twips::setGeometry(*cmdBrowse, 4515, 315, 1590, 435);
    cmdRename = add(QStringLiteral("cmdRename"), new CommandButton(QStringLiteral("改名(&Rename)"), w));
    twips::setGeometry(*cmdRename, 3045, 4725, 1380, 450);
}

// Widgets cannot be copied, so the result refers to this set's own and must not outlive it. The
// initialisers have to follow the order in which the struct declares its members.
MainWindowControls MainWindowControlSet::controls()
{
    return {
        .window = *m_window,
        .fraWaveDirectory = *fraWaveDirectory,
        .dirWave = *dirWave,
        .filWave = *filWave,
        .drvWave = *drvWave,
        .cmdWave = *cmdWave,
        .spnWave = *spnWave,
        .fraCopyDirectory = *fraCopyDirectory,
        .txtCopyDirectory = *txtCopyDirectory,
        .cmdBrowse = *cmdBrowse,
        .txtMessage = *txtMessage,
        .cmdCopy = *cmdCopy,
        .cmdDelete = *cmdDelete,
        .cmdRename = *cmdRename,
        .cmdExit = *cmdExit,
        .cmdHelp = *cmdHelp,
        .lblCopyRight = *lblCopyRight,
    };
}

// Same scheme as the main window, but the position comes from twips and no font is set. The label
// and the text box sit inside their frames, the two buttons directly on the window.
FileRenameDialogFixture::FileRenameDialogFixture()
{
    QWidget* w = m_window.get();
    twips::setGeometry(*w, 1020, 1470, 7695, 3690);
    w->setFixedSize(w->size());

    fraOldFileName = add(QStringLiteral("fraOldFileName"), new Frame(QStringLiteral("元のファイル名"), w));
    twips::setGeometry(*fraOldFileName, 315, 210, 7155, 1170);
    lblOldFileName =
        add(QStringLiteral("lblOldFileName"), new Label(QStringLiteral("song.wav"), fraOldFileName));
    twips::setGeometry(*lblOldFileName, 315, 420, 6630, 540);
    fraNewFileName = add(QStringLiteral("fraNewFileName"), new Frame(QStringLiteral("新しいファイル名"), w));
    twips::setGeometry(*fraNewFileName, 315, 1680, 7155, 855);
    txtNewFileName = add(QStringLiteral("txtNewFileName"), new TextBox(fraNewFileName));
    twips::setGeometry(*txtNewFileName, 210, 315, 6735, 330);
    cmdCancel = add(QStringLiteral("cmdCancel"), new CommandButton(QStringLiteral("取消(&Cancel)"), w));
    twips::setGeometry(*cmdCancel, 3675, 2730, 1485, 540);
    cmdRename = add(QStringLiteral("cmdRename"), new CommandButton(QStringLiteral("改名(&Rename)"), w));
    twips::setGeometry(*cmdRename, 5460, 2730, 1800, 540);
}

FileRenameDialogControls FileRenameDialogFixture::controls()
{
    return {
        .window = *m_window,
        .fraOldFileName = *fraOldFileName,
        .lblOldFileName = *lblOldFileName,
        .fraNewFileName = *fraNewFileName,
        .txtNewFileName = *txtNewFileName,
        .cmdCancel = *cmdCancel,
        .cmdRename = *cmdRename,
    };
}

// There are no frames here, so these positions all count from the window's own corner.
CopyDirectoryDialogFixture::CopyDirectoryDialogFixture()
{
    QWidget* w = m_window.get();
    twips::setGeometry(*w, 1140, 1515, 6210, 3360);
    w->setFixedSize(w->size());

    drvCopy = add(QStringLiteral("drvCopy"), new DriveListBox(m_volumes, w));
    twips::setGeometry(*drvCopy, 105, 105, 4215, 300);
    // Replaces 300 twips, 20 px at 96 DPI. The list then ends at 7 + 24 = 31 px, still above the
    // directory list at 35 px.
    drvCopy->setFixedHeight(driveListHeight);
    dirCopy = add(QStringLiteral("dirCopy"), new DirListBox(m_volumes, w));
    twips::setGeometry(*dirCopy, 105, 525, 4215, 2340);
    cmdCancel = add(QStringLiteral("cmdCancel"), new CommandButton(QStringLiteral("取消(&Cancel)"), w));
    twips::setGeometry(*cmdCancel, 4410, 105, 1695, 540);
    // The window has no font set for its children to inherit, so the two buttons get theirs one by
    // one.
    cmdCancel->setFont(controlFont());
    cmdOK = add(QStringLiteral("cmdOK"), new CommandButton(QStringLiteral("ＯＫ(&Ok)"), w));
    twips::setGeometry(*cmdOK, 4410, 735, 1695, 540);
    cmdOK->setFont(controlFont());
    txtCopyDirectory = add(QStringLiteral("txtCopyDirectory"), new TextBox(w));
    twips::setGeometry(*txtCopyDirectory, 105, 2940, 6000, 330);
}

CopyDirectoryDialogControls CopyDirectoryDialogFixture::controls()
{
    return {
        .window = *m_window,
        .drvCopy = *drvCopy,
        .dirCopy = *dirCopy,
        .txtCopyDirectory = *txtCopyDirectory,
        .cmdCancel = *cmdCancel,
        .cmdOK = *cmdOK,
    };
}

QRect reportedGeometry(const QWidget& control)
{
    // A child's geometry is relative to its parent, so a control in a frame reports its place in
    // that frame, not in the window. Until a window is shown it has no frame, and both calls agree
    // for it.
    return control.isWindow() ? control.frameGeometry() : control.geometry();
}

} // namespace chimlark::test
