// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/platformerror.h"

#include "core/filenames.h"

#include <cstring>

namespace chimlark {

namespace toolkit_errors {

QString invalidPropertyValue()
{
    return QStringLiteral("プロパティの値が不正です。");
}

QString overflow()
{
    return QStringLiteral("オーバーフローしました。");
}

QString pathNotFound(const QString& path)
{
    return QStringLiteral("パスが見つかりません。: ") + displayFileName(path);
}

QString deviceUnavailable(const QString& drive)
{
    return QStringLiteral("デバイスが準備されていません。: ") + displayFileName(drive);
}

} // namespace toolkit_errors

QString systemErrorText(int errorNumber)
{
    // strerror_r (GNU form) is thread-safe and follows the locale Qt set at start-up.
    char buffer[256];
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace chimlark
