// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "commands/filecommandcontext.h"
#include "core/applicationinfo.h"
#include "core/openrequest.h"
#include "layout/fontunits.h"
#include "services/services.h"

#include <QWidget>

#include <optional>

namespace chimlark {

class CommandButton;
class DesignTable;
class DirListBox;
class DriveListBox;
class FileListBox;
class FolderWatch;
class Frame;
class Label;
class MultiLineTextBox;
class SpinButton;
class TerminationSignals;
class TextBox;
class WindowKeys;

//! The main window: browsing, the current file, playback and stepping, the file commands, and
//! the settings kept between runs. The file commands run on it through FileCommandContext.
class frmChimlark32 : public QWidget, private FileCommandContext
{
    Q_OBJECT
public:
    explicit frmChimlark32(Services services, ApplicationInfo application = ApplicationInfo::current(),
                           QWidget* parent = nullptr);
    ~frmChimlark32() override;

    //! Opens this folder (and selects this file) at start-up instead of the saved directory, for
    //! this run only; call before Load. The settings are read and saved as ever.
    void setStartRequest(const OpenRequest& request);

    //! A message (style 48, default title) to show once the window is up, the first time only:
    //! why the folder asked for could not be opened, say.
    void setStartMessage(const QString& message);

    //! Whether Load shows the window itself once it is laid out and placed, before it opens the
    //! saved or asked folder: the window then draws at once however big the folder, and the lists
    //! fill when the folder has been read. Meanwhile the user's input is discarded and closes are
    //! held, as during any folder read, and the file commands stay disabled. Call before Load.
    void setShowBeforeListing(bool show) { m_showBeforeListing = show; }

    //! The start-up sequence; call once, before showing the window unless it shows itself (above).
    void Load();

    //! Opens a folder as the saved directory would, selecting the named file or else the first.
    //! Fails with PlatformError as the drive, directory and file list writes do.
    void Open(const OpenRequest& request);

    //! Re-reads the file list when the folder's files changed: at once, or right after the
    //! playback, command or dialog under way.
    void FollowDisk();
    //! The watch on the shown folder, for tests.
    FolderWatch& folderWatch() const { return *m_folderWatch; }

    //! Plays the selected file; the handler of the play button and of a double-click.
    void PlayWave();
    //! Selects the next entry and plays it; at the end of the list, beeps.
    void StepNext();
    //! Selects the previous entry and plays it; at the start of the list, beeps.
    void StepPrevious();
    //! Enables the commands that apply to the selection and takes FileIndex from it.
    void UpdateCommandsForSelection();

    int FileIndex() const override { return m_fileIndex; }
    void setFileIndex(int index) override { m_fileIndex = index; }
    qint16 OperationCount() const override { return m_operationCount; }

    //! The layout units Load measured (zero where none were), which the dialogs lay out by too.
    FontUnits fontUnits() const override { return m_units; }
    //! Settings as Load read them.
    const QString& SavedTop() const { return m_savedTop; }
    const QString& SavedInitDirectory() const { return m_savedInitDirectory; }

    // The controls, for the layout and for tests.
    CommandButton& cmdExit() const { return *m_cmdExit; }
    Frame& fraWaveDirectory() const { return *m_fraWaveDirectory; }
    DirListBox& dirWave() const { return *m_dirWave; }
    DriveListBox& drvWave() const { return *m_drvWave; }
    FileListBox& filWave() const { return *m_filWave; }
    CommandButton& cmdWave() const { return *m_cmdWave; }
    CommandButton& cmdHelp() const { return *m_cmdHelp; }
    Label& lblCheckFontSize() const { return *m_lblCheckFontSize; }
    CommandButton& cmdCopy() const { return *m_cmdCopy; }
    Frame& fraCopyDirectory() const { return *m_fraCopyDirectory; }
    TextBox& txtCopyDirectory() const { return *m_txtCopyDirectory; }
    Label& lblCopyRight() const { return *m_lblCopyRight; }
    CommandButton& cmdDelete() const { return *m_cmdDelete; }
    MultiLineTextBox& txtMessage() const { return *m_txtMessage; }
    SpinButton& spnWave() const { return *m_spnWave; }
    CommandButton& cmdBrowse() const { return *m_cmdBrowse; }
    CommandButton& cmdRename() const { return *m_cmdRename; }

    //! The credits line: name, version and notice.
    static QString creditsText();
    //! The window's design: every control's name, caption, place in twips and tab place.
    static const DesignTable& design();

    //! Ends the program as the close box does, once the command under way has returned: a copy
    //! stops where that is harmless (the termination request cancels it), a dialog of the window's
    //! closes unanswered, as with Escape. For the signals of a logout.
    void closeWhenIdle();
    //! On each of these signals, asks for the program's end (requestTermination), then
    //! closeWhenIdle once no job runs.
    void closeOnTermination(const TerminationSignals& termination);

signals:
    //! The window has closed and saved its settings: the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void createControls();
    void connectEvents();
    void measureUnits();
    //! Before a big folder's read, lets the window shown draw its first frame.
    void drawBeforeListing();
    void layOut();
    void placeWindow();
    void restoreDirectory();
    void Unload();

    // What the file commands see of the window.
    QString browsedDirectory() const override;
    int selectedEntry() const override;
    int entryCount() const override;
    QString entryName(int index) const override;
    void selectEntry(int index) override;
    void rereadEntries() override;
    void dropGoneEntries() override;
    QString copyDestination() const override;
    void focusCopyDestination() override;
    void appendLog(const QString& entry) override;
    void setOperationCount(qint16 count) override { m_operationCount = count; }
    void setCommandEnabled(Command command, bool enabled) override;
    QWidget& dialogOwner() override { return *this; }
    Services services() const override { return m_services; }

    void drvWave_Change();
    void dirWave_Change();
    void cmdHelp_Click();
    void cmdBrowse_Click();
    void cmdCopy_Click();
    void cmdDelete_Click();
    void cmdRename_Click();
    void filWave_Click();
    void describeControls();
    void followDiskNow();
    //! FollowDisk, held while a job runs.
    void folderChanged();

    //! Marks a handler under way: the list follows the disk only once the outermost one ends.
    class Busy
    {
    public:
        explicit Busy(frmChimlark32& window) : m_window(window) { ++m_window.m_busy; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        frmChimlark32& m_window;
    };

    Services m_services;
    ApplicationInfo m_application;
    int m_fileIndex = 0; // as wide as the list: a folder can hold more than 32 767 files
    qint16 m_operationCount = 0;
    FontUnits m_units;
    // The four settings as read at start-up.
    QString m_savedTop;
    QString m_savedLeft;
    QString m_savedInitDirectory;
    QString m_savedCopyDirectory;
    bool m_unloaded = false;
    int m_busy = 0;
    bool m_followPending = false;
    bool m_rereadPending = false; //!< F5 asked for a full read
    bool m_holdingFocus = false;  //!< the focused play control is being disabled: the focus stays
    std::optional<OpenRequest> m_startRequest;
    QString m_startMessage;
    bool m_showBeforeListing = false;
    QRect m_placement; // the client area as the start-up placed it
    FolderWatch* m_folderWatch = nullptr;

    CommandButton* m_cmdExit = nullptr;
    Frame* m_fraWaveDirectory = nullptr;
    DirListBox* m_dirWave = nullptr;
    DriveListBox* m_drvWave = nullptr;
    FileListBox* m_filWave = nullptr;
    CommandButton* m_cmdWave = nullptr;
    CommandButton* m_cmdHelp = nullptr;
    Label* m_lblCheckFontSize = nullptr;
    CommandButton* m_cmdCopy = nullptr;
    Frame* m_fraCopyDirectory = nullptr;
    TextBox* m_txtCopyDirectory = nullptr;
    Label* m_lblCopyRight = nullptr;
    CommandButton* m_cmdDelete = nullptr;
    MultiLineTextBox* m_txtMessage = nullptr;
    SpinButton* m_spnWave = nullptr;
    CommandButton* m_cmdBrowse = nullptr;
    CommandButton* m_cmdRename = nullptr;
    WindowKeys* m_keys = nullptr;
};

} // namespace chimlark
