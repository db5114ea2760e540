// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The rename dialog's texts: captions, the name assistive technology reads, and its messages.
namespace chimlark::filerename_texts {

inline constexpr QStringView Caption = u"ＷＡＶファイルの改名";
inline constexpr QStringView OldFileNameCaption = u"元のファイル名";
inline constexpr QStringView NewFileNameCaption = u"新しいファイル名";
inline constexpr QStringView CancelCaption = u"取消(&Cancel)";
inline constexpr QStringView RenameCaption = u"改名(&Rename)";
inline constexpr QStringView NewFileNameDescription = u"拡張子が .WAV の名前にします";
inline constexpr QStringView NotWaveExtension = u"拡張子が「．ＷＡＶ」になっていません";
//! The reason follows.
inline constexpr QStringView RenameFailed = u"改名出来ません\n\r";

} // namespace chimlark::filerename_texts
