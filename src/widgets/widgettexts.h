// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>
#include <QStringView>

namespace chimlark {

class PlatformError;

//! The texts the shared controls and the error boundary show, in every window.
namespace widget_texts {
inline constexpr QStringView DirectoryHeader = u"ディレクトリ";
inline constexpr QStringView DriveChangeFailed = u"ドライブの選択でエラーが発生しました";
inline constexpr QStringView DriveChangeFailedTitle = u"Chimlark：ドライブ選択のエラー";
} // namespace widget_texts

//! What the user reads for an error: the toolkit's own words for a control operation's error
//! (with the path or drive it names), the program's own for a refused copy or a trash that could
//! not be loaded, the system's message for the others.
QString errorText(const PlatformError& error);

} // namespace chimlark
