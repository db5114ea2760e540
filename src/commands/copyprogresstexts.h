// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringView>

//! The copy progress window's texts.
namespace chimlark::copyprogress_texts {

inline constexpr QStringView Caption = u"Chimlark:ファイルのコピー";
inline constexpr QStringView CancelCaption = u"取消(&Cancel)";

} // namespace chimlark::copyprogress_texts
