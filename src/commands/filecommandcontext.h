// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"
#include "services/services.h"

#include <QString>
#include <QtGlobal>

class QWidget;

namespace chimlark {

//! What the file commands need from the window they run in: its browsed folder and the entries
//! shown of it, the copy destination, the log, the two counters and the commands' enabled states.
//! The main window implements it over its controls.
class FileCommandContext
{
public:
    //! The controls a selection turns on or off.
    enum class Command
    {
        Wave,
        Copy,
        Delete,
        Rename,
        Step
    };

    virtual ~FileCommandContext() = default;

    //! The folder the entries are in.
    virtual QString browsedDirectory() const = 0;
    //! The selected entry, -1 for none.
    virtual int selectedEntry() const = 0;
    virtual int entryCount() const = 0;
    virtual QString entryName(int index) const = 0;
    //! Selects an entry as a click would, with the window's reaction to it.
    virtual void selectEntry(int index) = 0;
    //! Reads the folder's entries again.
    virtual void rereadEntries() = 0;
    //! Takes the entries of files that have gone out of the list, keeping the rest.
    virtual void dropGoneEntries() = 0;

    //! The copy destination as typed.
    virtual QString copyDestination() const = 0;
    //! Puts the focus where the copy destination is typed.
    virtual void focusCopyDestination() = 0;

    //! Appends one entry to the activity log.
    virtual void appendLog(const QString& entry) = 0;

    //! The entry that stepping moves on from; it may run one past the last entry.
    virtual int FileIndex() const = 0;
    virtual void setFileIndex(int index) = 0;
    //! The copies and deletions made so far.
    virtual qint16 OperationCount() const = 0;
    virtual void setOperationCount(qint16 count) = 0;

    virtual void setCommandEnabled(Command command, bool enabled) = 0;

    //! The owner of the commands' dialogs and message boxes.
    virtual QWidget& dialogOwner() = 0;
    //! The units the commands' dialogs are laid out by.
    virtual FontUnits fontUnits() const = 0;
    virtual Services services() const = 0;

protected:
    FileCommandContext() = default;
    FileCommandContext(const FileCommandContext&) = default;
    FileCommandContext& operator=(const FileCommandContext&) = default;
};

} // namespace chimlark
