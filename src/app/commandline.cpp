// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandline.h"

#include "filenames.h"
#include "platformerror.h"

namespace chimlark {

CommandLine parseCommandLine(const QByteArrayList& arguments)
{
    CommandLine line;
    QStringList paths;
    bool options = true;
    for (const QByteArray& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return {.action = CommandLine::Help, .request = {}, .message = {}};
        } else if (options && argument == "--version") {
            return {.action = CommandLine::Version, .request = {}, .message = {}};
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
        line.message =
            QStringLiteral("chimlark32: %1: %2").arg(displayFileName(paths.first()), error.message());
    }
    return line;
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

} // namespace chimlark
