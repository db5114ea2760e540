// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The main window's texts: captions in the design table's order, the names and descriptions
//! assistive technology reads, its message, then the words of a hovered file's facts.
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
//! A hovered file's format, below its name: "1.25 秒 / 44100 Hz / 16 bit / 2 ch".
inline constexpr QStringView Seconds = u"%1 秒";
inline constexpr QStringView SampleRate = u"%1 Hz";
inline constexpr QStringView Pcm8 = u"8 bit";
inline constexpr QStringView Pcm16 = u"16 bit";
inline constexpr QStringView Pcm24 = u"24 bit";
inline constexpr QStringView Pcm32 = u"32 bit";
inline constexpr QStringView Float32 = u"32 bit float";
inline constexpr QStringView Float64 = u"64 bit float";
inline constexpr QStringView MuLaw = u"8 bit μ-law";
inline constexpr QStringView ALaw = u"8 bit A-law";
inline constexpr QStringView ImaAdpcm = u"4 bit IMA ADPCM";
inline constexpr QStringView MsAdpcm = u"4 bit MS ADPCM";
inline constexpr QStringView Channels = u"%1 ch";
inline constexpr QStringView FormatSeparator = u" / ";
//! In place of the format of a file that cannot be played.
inline constexpr QStringView Unplayable = u"再生できない形式";

} // namespace chimlark::mainwindow_texts
