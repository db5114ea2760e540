// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "commands/filecommandcontext.h"
#include "fakeservices.h"
#include "testdir.h"
#include "unprivileged.h"
#include "widgetdriving.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace chimlark {
class CommandButton;
class DirListBox;
class FileListBox;
class MultiLineTextBox;
class SpinButton;
class TextBox;
} // namespace chimlark

namespace chimlark::test {

//! A window with the controls and fields that the file commands act on, over a temporary tree:
//! wave/ is the browsed directory, dest/ the copy destination. The list's Click runs the main
//! window's own UpdateCommandsForSelection.
class CommandFixture
{
public:
    CommandFixture();
    ~CommandFixture();

    //! Creates the WAVE files in wave/ (each with distinct contents), shows that directory and
    //! selects the first entry.
    void openWaveDirectory(const QStringList& names);
    //! Selects an entry as a click would.
    void select(int index);

    //! The three commands, run on this fixture's controls.
    void copy();
    void remove();
    void rename();

    //! Runs the action on the next modal dialog once it is open; closes it if the action left
    //! it open, so that a failing test cannot hang.
    void whenModalOpens(std::function<void(QWidget& dialog)> action);
    //! How many modal dialogs the actions above were run on.
    int modalsSeen() const { return m_modalsSeen; }

    //! The entries of filWave.
    QStringList entries() const;
    //! The log's text split into lines (empty for an empty log).
    QStringList logLines() const;
    //! The names in a directory of the tree, hidden ones included.
    QStringList namesIn(const QString& relative) const;

    QString wavePath() const { return dir.filePath(QStringLiteral("wave")); }
    QString destPath() const { return dir.filePath(QStringLiteral("dest")); }
    QByteArray waveContents(const QString& name) const;

    TestDir dir;
    std::unique_ptr<FakeServiceSet> fakes;
    std::unique_ptr<QWidget> window;
    FileListBox* filWave = nullptr;
    DirListBox* dirWave = nullptr;
    TextBox* txtCopyDirectory = nullptr;
    MultiLineTextBox* txtMessage = nullptr;
    CommandButton* cmdWave = nullptr;
    CommandButton* cmdCopy = nullptr;
    CommandButton* cmdDelete = nullptr;
    CommandButton* cmdRename = nullptr;
    SpinButton* spnWave = nullptr;
    int FileIndex = 0;
    qint16 OperationCount = 0;

private:
    //! The commands' view of the controls above, as the main window gives it.
    class Context;

    void UpdateCommandsForSelection();

    std::unique_ptr<Context> m_context;
    int m_modalsSeen = 0;
};

//! The contents the fixture gives the WAVE file of that name.
QByteArray contentsFor(const QString& name);

} // namespace chimlark::test
