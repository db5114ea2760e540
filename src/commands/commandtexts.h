// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The texts the file commands show: their questions and warnings, and the log's lines.
namespace chimlark::command_texts {

inline constexpr QStringView NoCopyDirectory = u"コピー先のディレクトリ名を指定して下さい";
inline constexpr QStringView OverwritePrompt =
    u"同一のファイル名のファイルが存在します。\n\r上書きしますか？";
inline constexpr QStringView OverwriteTitle = u"Chimlark:ファイル上書きの確認";
inline constexpr QStringView ReadOnlyPrompt = u"ファイルが書込禁止属性です。\n\r属性を変更して削除しますか？";
inline constexpr QStringView DeleteTitle = u"Chimlark:ファイル削除の確認";
//! The trash's reason follows.
inline constexpr QStringView TrashUnavailablePrompt = u"ごみ箱に移せません。完全に削除しますか？\n\r";
//! In a copy's line: "n / name を dest にコピーしました".
inline constexpr QStringView CopyLogBetween = u" を ";
inline constexpr QStringView CopyLogEnd = u" にコピーしました";
//! "n / name を削除しました".
inline constexpr QStringView DeleteLogEnd = u" を削除しました";
//! "n / name に改名しました".
inline constexpr QStringView RenameLogEnd = u" に改名しました";

} // namespace chimlark::command_texts
