// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/commandline.h"

#include "core/filenames.h"
#include "core/platformerror.h"
#include "main_window/frmchimlark32.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace chimlark {

namespace {

//! The reasons a path named on the command line fails most often, in the program's language; any
//! other in the system's words.
QString whyNotOpened(const PlatformError& error)
{
    static const std::pair<int, const char16_t*> reasons[] = {
        {ENOENT, u"そのようなファイルやフォルダーはありません"},
        {EACCES, u"アクセスが許可されていません"},
        {ENOTDIR, u"途中にフォルダーでないものがあります"},
        {ELOOP, u"シンボリックリンクが多すぎます"},
        {ENAMETOOLONG, u"名前が長すぎます"},
    };
    for (const auto& [number, text] : reasons) {
        if (error.message() == systemErrorText(number))
            return QString::fromUtf16(text);
    }
    return error.message();
}

} // namespace

CommandLine parseCommandLine(const QByteArrayList& arguments)
{
    CommandLine line;
    QStringList paths;
    bool options = true;
    for (const QByteArray& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return {.action = CommandLine::Help, .request = {}, .message = {}, .openFailure = {}};
        } else if (options && argument == "--version") {
            return {.action = CommandLine::Version, .request = {}, .message = {}, .openFailure = {}};
        } else if (options && argument.startsWith('-') && argument.size() > 1) {
            line.action = CommandLine::Misuse;
            line.message = QStringLiteral("chimlark32: 不明なオプションです: %1")
                               .arg(displayFileName(decodeFileName(argument)));
        } else {
            paths.append(decodeFileName(argument));
        }
    }
    if (line.action == CommandLine::Misuse)
        return line;
    if (paths.size() > 1) {
        line.action = CommandLine::Misuse;
        line.message = QStringLiteral("chimlark32: 開けるのはフォルダーかファイルひとつだけです");
        return line;
    }
    if (paths.isEmpty())
        return line;
    try {
        line.request = resolveOpenPath(paths.first());
    } catch (const PlatformError& error) {
        const QString why = whyNotOpened(error);
        line.message = QStringLiteral("chimlark32: %1: %2").arg(displayFileName(paths.first()), why);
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
            kept += arguments.mid(i);
            break;
        }
        const QByteArray option = argument.startsWith("--") ? argument.mid(1) : argument;
        if (withValue.contains(option)) {
            ++i;
            continue;
        }
        if (alone.contains(option) || std::any_of(joined.begin(), joined.end(),
                                                  [&](const QByteArray& j) { return option.startsWith(j); }))
            continue;
        kept += argument;
    }
    return kept;
}

void startWindowAsAsked(frmChimlark32& window, const CommandLine& line)
{
    if (line.request)
        window.setStartRequest(*line.request);
    if (!line.openFailure.isEmpty())
        window.setStartMessage(line.openFailure);
}

QString helpText()
{
    return QStringLiteral("使い方: chimlark32 [フォルダー | ファイル.wav]\n"
                          "ＷＡＶＥファイルをどんどん聞いて、コピー・削除・改名します。\n"
                          "\n"
                          "  フォルダー      このフォルダーを開きます (今回の起動だけ)\n"
                          "  ファイル.wav    そのフォルダーを開き、このファイルを選びます\n"
                          "  --help          この説明を表示して終わります\n"
                          "  --version       バージョンを表示して終わります\n");
}

QString versionText()
{
    return QStringLiteral("Chimlark32 %1\n").arg(QStringLiteral(CHIMLARK_VERSION));
}

QString noDisplayText()
{
    return QStringLiteral("chimlark32: ディスプレイに接続できないため、ウィンドウを開けません");
}

} // namespace chimlark
