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
class Frame;
class Label;
class TextBox;
class WindowKeys;

//! The modal dialog that renames a file of a directory (named ending in a separator). It is loaded
//! on construction: the old name is shown and offered as the new one, and the rename button stays
//! disabled until the new name differs. On a successful rename newFileName becomes the new name
//! exactly as typed and the dialog is accepted; Cancel, Escape and the close box reject it and
//! change nothing.
class frmFileRename : public QDialog
{
    Q_OBJECT
public:
    frmFileRename(QString directory, QString fileName, FontUnits units, Services services,
                  QWidget* parent = nullptr);
    ~frmFileRename() override;

    //! The directory of the file, as given.
    const QString& directory() const { return m_directory; }
    //! After a successful rename the new name exactly as typed, else the old one.
    const QString& newFileName() const { return m_fileName; }

    Frame& fraOldFileName() const { return *m_fraOldFileName; }
    Label& lblOldFileName() const { return *m_lblOldFileName; }
    Frame& fraNewFileName() const { return *m_fraNewFileName; }
    TextBox& txtNewFileName() const { return *m_txtNewFileName; }
    CommandButton& cmdCancel() const { return *m_cmdCancel; }
    CommandButton& cmdRename() const { return *m_cmdRename; }

    //! Whether a new name passes the extension test: its last four characters, upper-cased, are
    //! exactly ".WAV" (full-width and other look-alike characters do not pass).
    static bool hasWaveExtension(const QString& name);
    //! The dialog's design: every control's name, caption, place in twips and tab place.
    static const DesignTable& design();

private:
    void createControls();
    PlacedControls placedControls() const;
    void layoutDialog();
    void Load();
    void showOldFileName();
    void txtNewFileName_Change();
    void cmdRename_Click();

    QString m_directory;
    QString m_fileName; // the old name until a rename succeeds
    FontUnits m_units;
    Services m_services;

    Frame* m_fraOldFileName = nullptr;
    Label* m_lblOldFileName = nullptr;
    Frame* m_fraNewFileName = nullptr;
    TextBox* m_txtNewFileName = nullptr;
    CommandButton* m_cmdCancel = nullptr;
    CommandButton* m_cmdRename = nullptr;
    WindowKeys* m_keys = nullptr;
};

} // namespace chimlark
