// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/services.h"

#include <QDialog>

namespace chimlark {

struct AppState;
class CommandButton;
class DesignTable;
class Frame;
class Label;
class TextBox;
class WindowKeys;

//! The modal dialog that renames the file named by AppState's RenameDirectory and
//! RenameFileName. It is loaded on construction: the old name is shown and offered as the new
//! one, and the rename button stays disabled until the new name differs. On a successful rename
//! RenameFileName takes the new name exactly as typed and the dialog is accepted; Cancel, Escape
//! and the close box reject it and change nothing.
class frmFileRename : public QDialog
{
    Q_OBJECT
public:
    frmFileRename(AppState& state, Services services, QWidget* parent = nullptr);
    ~frmFileRename() override;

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
    QList<std::pair<QWidget*, QString>> placedControls() const;
    void layoutDialog();
    void Load();
    void showOldFileName();
    void txtNewFileName_Change();
    void cmdRename_Click();

    AppState& m_state;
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
