// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/commandline.h"

#include "app/commandlinetexts.h"
#include "core/filenames.h"
#include "core/platformerror.h"
#include "main_window/frmchimlark32.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace chimlark {

namespace {

//! A common reason in the program's language, any other in the system's words.
QString whyNotOpened(const PlatformError& error)
{
    for (const auto& [number, text] : commandline_texts::NotOpenedReasons) {
        // The error is matched by its wording, not by a number: its message has to equal the
        // system's text for one of the listed errno values. A message with anything added to it
        // matches none and is returned as it is.
        if (error.message() == systemErrorText(number))
            return text.toString();
    }
    return error.message();
}

} // namespace

// Sorts every argument first and touches the file system only afterwards, so help, version and
// misuse are settled without resolving a path. The result starts as Run with no request, which is
// also what an empty argument list gives.
CommandLine parseCommandLine(const QByteArrayList& arguments)
{
    CommandLine line;
    QStringList paths;
    bool options = true;
    for (const QByteArray& argument : arguments) {
        // Only the first "--" is dropped; a second one comes after the options have ended and is
        // taken as a path.
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return {.action = CommandLine::Help, .request = {}, .message = {}, .openFailure = {}};
        } else if (options && argument == "--version") {
            return {.action = CommandLine::Version, .request = {}, .message = {}, .openFailure = {}};
        } else if (options && argument.startsWith('-') && argument.size() > 1) {
            // Misuse is noted but the loop goes on, so that a later --help still wins: "--bogus
            // --help" gives Help. With several unknown options the message names the last.
            line.action = CommandLine::Misuse;
            line.message =
                commandline_texts::UnknownOption.toString().arg(displayFileName(decodeFileName(argument)));
        } else {
            paths.append(decodeFileName(argument));
        }
    }
    if (line.action == CommandLine::Misuse)
        return line;
    if (paths.size() > 1) {
        line.action = CommandLine::Misuse;
        line.message = commandline_texts::TooManyPaths.toString();
        return line;
    }
    if (paths.isEmpty())
        return line;
    // A path that cannot be resolved is no misuse: the action stays Run and request stays empty,
    // so the window still opens. The reason is kept twice, as one line for the terminal and as two
    // lines for the message box.
    try {
        line.request = resolveOpenPath(paths.first());
    } catch (const PlatformError& error) {
        const QString why = whyNotOpened(error);
        line.message = commandline_texts::NotOpened.toString().arg(displayFileName(paths.first()), why);
        line.openFailure = displayFileName(paths.first()) + QLatin1Char('\n') + why;
    }
    return line;
}

QByteArrayList withoutToolkitOptions(const QByteArrayList& arguments)
{
    // As Qt 6 reads them, with one dash or two.
    static const QByteArrayList withValue{"-platform",
                                          "-platformpluginpath",
                                          "-platformtheme",
                                          "-plugin",
                                          "-qwindowgeometry",
                                          "-qwindowtitle",
                                          "-qwindowicon",
                                          "-session",
                                          "-display",
                                          "-geometry",
                                          "-title",
                                          "-icon",
                                          "-name",
                                          "-style",
                                          "-stylesheet"};
    static const QByteArrayList alone{"-reverse", "-widgetcount", "-testability",
                                      "-nograb",  "-dograb",      "-sync"};
    static const QByteArrayList joined{"-style=", "-stylesheet=", "-qmljsdebugger="};
    QByteArrayList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (argument == "--") {
            // The "--" is kept along with all that follows it, because parseCommandLine has to see
            // it to end its own options.
            kept += arguments.mid(i);
            break;
        }
        // Takes off one of two dashes, so "--style" is looked up as "-style". The argument itself
        // is kept unchanged if nothing matches.
        const QByteArray option = argument.startsWith("--") ? argument.mid(1) : argument;
        if (withValue.contains(option)) {
            // Steps over the value as well: for "-platform xcb" neither word is left to be
            // mistaken for a path. If the option comes last, the index passes the end and the loop
            // stops.
            ++i;
            continue;
        }
        // The joined forms carry their value in the same word, as in "-style=fusion", so the next
        // argument is not skipped.
        if (alone.contains(option) || std::any_of(joined.begin(), joined.end(),
                                                  [&](const QByteArray& j) { return option.startsWith(j); }))
            continue;
        kept += argument;
    }
    return kept;
}

void startWindowAsAsked(frmChimlark32& window, const CommandLine& line)
{
    // parseCommandLine fills at most one of the two, as openFailure is set only when resolving the
    // path threw.
    if (line.request)
        window.setStartRequest(*line.request);
    if (!line.openFailure.isEmpty())
        window.setStartMessage(line.openFailure);
}

QString helpText()
{
    return commandline_texts::Help.toString();
}

QString versionText()
{
    return QStringLiteral("Chimlark32 %1\n").arg(QStringLiteral(CHIMLARK_VERSION));
}

QString noDisplayText()
{
    return commandline_texts::NoDisplay.toString();
}

} // namespace chimlark
