// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

#include <cerrno>
#include <utility>

//! The texts the command line writes to the terminal.
namespace chimlark::commandline_texts {

inline constexpr QStringView UnknownOption = u"chimlark32: 不明なオプションです: %1";
inline constexpr QStringView TooManyPaths = u"chimlark32: 開けるのはフォルダーかファイルひとつだけです";
//! The path, then why it was not opened.
inline constexpr QStringView NotOpened = u"chimlark32: %1: %2";
inline constexpr QStringView NoDisplay =
    u"chimlark32: ディスプレイに接続できないため、ウィンドウを開けません";

//! The reasons a path named on the command line fails most often, in the program's language; any
//! other is said in the system's words.
inline constexpr std::pair<int, QStringView> NotOpenedReasons[] = {
    {ENOENT, u"そのようなファイルやフォルダーはありません"},
    {EACCES, u"アクセスが許可されていません"},
    {ENOTDIR, u"途中にフォルダーでないものがあります"},
    {ELOOP, u"シンボリックリンクが多すぎます"},
    {ENAMETOOLONG, u"名前が長すぎます"},
};

inline constexpr QStringView Help = u"使い方: chimlark32 [フォルダー | ファイル.wav]\n"
                                    u"ＷＡＶＥファイルをどんどん聞いて、コピー・削除・改名します。\n"
                                    u"\n"
                                    u"  フォルダー      このフォルダーを開きます (今回の起動だけ)\n"
                                    u"  ファイル.wav    そのフォルダーを開き、このファイルを選びます\n"
                                    u"  --help          この説明を表示して終わります\n"
                                    u"  --version       バージョンを表示して終わります\n";

} // namespace chimlark::commandline_texts
