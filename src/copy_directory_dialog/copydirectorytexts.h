// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The copy-directory dialog's texts: captions, then the names and descriptions assistive
//! technology reads.
namespace chimlark::copydirectory_texts {

inline constexpr QStringView Caption = u"コピー先ディレクトリの設定";
inline constexpr QStringView CancelCaption = u"取消(&Cancel)";
inline constexpr QStringView OkCaption = u"ＯＫ(&Ok)";
inline constexpr QStringView DrivesName = u"ドライブ";
inline constexpr QStringView DrivesDescription = u"コピー先のドライブを選びます";
inline constexpr QStringView DirectoriesName = u"ディレクトリ一覧";
inline constexpr QStringView DirectoriesDescription =
    u"ダブルクリックまたは Enter で、そのディレクトリを開きます";
inline constexpr QStringView CopyDirectoryName = u"コピー先のディレクトリ";
inline constexpr QStringView CopyDirectoryDescription = u"ＯＫで、このディレクトリがコピー先になります";

} // namespace chimlark::copydirectory_texts
