// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The main window's texts: captions in the design table's order, the names and descriptions
//! assistive technology reads, then its message.
namespace chimlark::mainwindow_texts {

inline constexpr QStringView Caption = u"Chimlark32:ＷＡＶＥファイルをどんどん聞く";
inline constexpr QStringView ExitCaption = u"終了(e&Xit)";
inline constexpr QStringView WaveDirectoryCaption = u"ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)";
inline constexpr QStringView WaveCaption = u"鳴らす(&Wave)";
inline constexpr QStringView HelpCaption = u"ﾍﾙﾌﾟ(&?)";
inline constexpr QStringView CopyCaption = u"コピー(&Copy)";
inline constexpr QStringView CopyDirectoryCaption = u"コピー先のディレクトリ(C&opyDirectory)";
inline constexpr QStringView DeleteCaption = u"削除(&Delete)";
inline constexpr QStringView BrowseCaption = u"参照(&Browse)...";
inline constexpr QStringView RenameCaption = u"改名(&Rename)";
//! The version, then the rest of the line.
inline constexpr QStringView Credits = u"Chimlark32 バージョン %1  (C) 2026 Chimlark32 開発者  無保証です";
inline constexpr QStringView DirectoriesName = u"ディレクトリ一覧";
inline constexpr QStringView DirectoriesDescription =
    u"ダブルクリックまたは Enter で、そのディレクトリを開きます";
inline constexpr QStringView DrivesName = u"ドライブ";
inline constexpr QStringView DrivesDescription = u"ＷＡＶＥファイルのあるドライブを選びます";
inline constexpr QStringView FilesName = u"ＷＡＶＥファイル一覧";
inline constexpr QStringView FilesDescription =
    u"選んだファイルを鳴らす・コピー・削除・改名します。ダブルクリックで鳴らし、F5 で読み直します";
inline constexpr QStringView CopyDirectoryName = u"コピー先のディレクトリ";
inline constexpr QStringView CopyDirectoryDescription = u"コピーしたファイルを置くディレクトリのパス";
inline constexpr QStringView MessageName = u"操作の記録";
inline constexpr QStringView MessageDescription = u"この起動で行ったコピー・削除・改名の記録";
inline constexpr QStringView SpinName = u"ファイルの移動";
inline constexpr QStringView SpinDescription =
    u"上の矢印で前のファイル、下の矢印で次のファイルを選んで鳴らします";
inline constexpr QStringView PreviousFileName = u"前のファイル";
inline constexpr QStringView NextFileName = u"次のファイル";
inline constexpr QStringView NoFileSelected = u"Ｗａｖｅファイルが選択されていません";
inline constexpr QStringView NoFileSelectedTitle = u"Chimlark：ＷＡＶＥファイルの選択";

} // namespace chimlark::mainwindow_texts
