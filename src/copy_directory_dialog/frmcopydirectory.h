// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/dialogdesign.h"
#include "layout/fontunits.h"
#include "services/services.h"

#include <QDialog>

namespace chimlark {

class CommandButton;
class DesignTable;
class DirListBox;
class DriveListBox;
class TextBox;
class WindowKeys;

//! The modal dialog that picks the copy destination. It starts from the text of the main
//! window's copy-destination box and, on OK, writes its own text back there unchecked; Cancel,
//! Escape and the close box leave the main window as it was. Loaded on construction.
class frmCopyDirectory : public QDialog
{
    Q_OBJECT
public:
    frmCopyDirectory(TextBox& mainCopyDirectory, FontUnits units, Services services,
                     QWidget* parent = nullptr);
    ~frmCopyDirectory() override;

    DriveListBox& drvCopy() const { return *m_drvCopy; }
    DirListBox& dirCopy() const { return *m_dirCopy; }
    CommandButton& cmdCancel() const { return *m_cmdCancel; }
    CommandButton& cmdOK() const { return *m_cmdOK; }
    TextBox& txtCopyDirectory() const { return *m_txtCopyDirectory; }

    //! The dialog's design: every control's name, caption, place in twips and tab place.
    static const DesignTable& design();

private:
    void createControls();
    PlacedControls placedControls() const;
    void layoutDialog();
    void Load();
    void drvCopy_Change();
    void dirCopy_Change();
    void txtCopyDirectory_Change();
    void cmdOK_Click();

    TextBox& m_mainCopyDirectory;
    FontUnits m_units;
    Services m_services;

    DriveListBox* m_drvCopy = nullptr;
    DirListBox* m_dirCopy = nullptr;
    CommandButton* m_cmdCancel = nullptr;
    CommandButton* m_cmdOK = nullptr;
    TextBox* m_txtCopyDirectory = nullptr;
    WindowKeys* m_keys = nullptr;
};

//! cmdBrowse's Click: shows the dialog modally over the owner and destroys it once it closes.
void showCopyDirectoryDialog(TextBox& mainCopyDirectory, FontUnits units, Services services, QWidget* owner);

} // namespace chimlark
