// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/widgettexts.h"

#include "core/filenames.h"
#include "core/platformerror.h"

namespace chimlark {

// Turns an error's code into the Japanese sentence the user reads, adding the error's subject
// where the sentence names the path, drive or module concerned.
QString errorText(const PlatformError& error)
{
    switch (error.code()) {
    // Has no sentence here, so it leaves the switch for the error's own message.
    case PlatformError::Code::Message:
        break;
    case PlatformError::Code::InvalidPropertyValue:
        return QStringLiteral("プロパティの値が不正です。");
    case PlatformError::Code::Overflow:
        return QStringLiteral("オーバーフローしました。");
    case PlatformError::Code::PathNotFound:
        return QStringLiteral("パスが見つかりません。: ") + displayFileName(error.subject());
    case PlatformError::Code::DeviceUnavailable:
        return QStringLiteral("デバイスが準備されていません。: ") + displayFileName(error.subject());
    case PlatformError::Code::SameFile:
        return QStringLiteral("コピー元とコピー先が同じファイルです");
    case PlatformError::Code::NotRegularFile:
        return QStringLiteral("コピー元が通常のファイルではありません");
    case PlatformError::Code::TrashModuleMissing:
        return QStringLiteral("部品 %1 を読み込めないため、ごみ箱に移せません").arg(error.subject());
    }
    // With no default label above, a code without a case also ends here, and the compiler can warn
    // of it.
    return error.message();
}

} // namespace chimlark
