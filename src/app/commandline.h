// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/openrequest.h"

#include <QByteArrayList>
#include <QString>

#include <optional>

namespace chimlark {

class frmChimlark32;

//! What the command line asks for: `chimlark32 [FOLDER | FILE]`, `--help`, `--version`.
struct CommandLine
{
    enum Action
    {
        Run,     //!< open the window; request says where, when a path was given
        Help,    //!< print helpText() on standard output and end with 0
        Version, //!< print versionText() on standard output and end with 0
        Misuse,  //!< print message and usage on standard error and end with 2
    };

    Action action = Run;
    //! The folder and file a path asks for; empty without one, or when it does not exist.
    std::optional<OpenRequest> request;
    //! Why a path cannot be opened (the window then opens as a first run would), or the misuse.
    QString message;
    //! The path that cannot be opened and the system's words for why, for a message box.
    QString openFailure;
};

//! The arguments without the toolkit's own options (-platform NAME, -style NAME, -reverse and the
//! like), which Qt takes for itself once it starts.
QByteArrayList withoutToolkitOptions(const QByteArrayList& arguments);

//! Reads the arguments after the program's name, as bytes: each is a file name, decoded
//! losslessly. The first --help or --version wins; "--" ends the options.
CommandLine parseCommandLine(const QByteArrayList& arguments);

//! Hands the window what the command line asks it to open: the request; or, for a path that cannot
//! be opened, the message to show once the window is up, the window opening the saved folder as
//! it would without a path. Call before the window's Load.
void startWindowAsAsked(frmChimlark32& window, const CommandLine& line);

QString helpText();
QString versionText();
//! Why the program ends at once where it finds no display to open its window on (status 1).
QString noDisplayText();

} // namespace chimlark
