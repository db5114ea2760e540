// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "fakeservices.h"
#include "layout/dialoglayouts.h"
#include "layout/mainwindowlayout.h"

#include <QMap>
#include <QString>
#include <QWidget>

namespace chimlark {
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class Frame;
class Label;
class MultiLineTextBox;
class SpinButton;
class TextBox;
} // namespace chimlark

namespace chimlark::test {

//! The height the fixtures give the drive lists, standing for the one the toolkit chooses.
inline constexpr int driveListHeight = 24;

//! A window of bare controls, each reachable by its name.
class ControlSet
{
public:
    ControlSet();
    virtual ~ControlSet();

    QWidget& window() { return *m_window; }
    QWidget& control(const QString& name) const;
    QStringList names() const { return m_controls.keys(); }

    //! Shows the window (offscreen), so that it has a frame around its client area.
    void show();

protected:
    template <typename T> T* add(const QString& name, T* control)
    {
        m_controls.insert(name, control);
        return control;
    }

    FakeVolumes m_volumes;
    std::unique_ptr<QWidget> m_window;

private:
    QMap<QString, QWidget*> m_controls;
};

//! The main window's controls with their captions and font, at their design-time places.
class MainWindowControlSet : public ControlSet
{
public:
    MainWindowControlSet();
    MainWindowControls controls();

    Frame* fraWaveDirectory;
    DirListBox* dirWave;
    FileListBox* filWave;
    DriveListBox* drvWave;
    CommandButton* cmdWave;
    SpinButton* spnWave;
    Frame* fraCopyDirectory;
    TextBox* txtCopyDirectory;
    CommandButton* cmdBrowse;
    MultiLineTextBox* txtMessage;
    CommandButton* cmdCopy;
    CommandButton* cmdDelete;
    CommandButton* cmdRename;
    CommandButton* cmdExit;
    CommandButton* cmdHelp;
    Label* lblCopyRight;
};

class FileRenameDialogFixture : public ControlSet
{
public:
    FileRenameDialogFixture();
    FileRenameDialogControls controls();

    Frame* fraOldFileName;
    Label* lblOldFileName;
    Frame* fraNewFileName;
    TextBox* txtNewFileName;
    CommandButton* cmdCancel;
    CommandButton* cmdRename;
};

class CopyDirectoryDialogFixture : public ControlSet
{
public:
    CopyDirectoryDialogFixture();
    CopyDirectoryDialogControls controls();

    DriveListBox* drvCopy;
    DirListBox* dirCopy;
    TextBox* txtCopyDirectory;
    CommandButton* cmdCancel;
    CommandButton* cmdOK;
};

//! The geometry a control reports: for the window its outer (frame) geometry, for the others their
//! place in their container.
QRect reportedGeometry(const QWidget& control);

} // namespace chimlark::test
