// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/platformerror.h"

#include <cstring>

namespace chimlark {

namespace {

// Builds the texts an error carries: a code and its subject become one English line for the logs,
// an errno value the system's own wording. The toolkit_errors functions only return an error, so
// the caller has to throw it.
QString codeName(PlatformError::Code code)
{
    switch (code) {
    case PlatformError::Code::Message:
        break;
    case PlatformError::Code::InvalidPropertyValue:
        return QStringLiteral("invalid property value");
    case PlatformError::Code::Overflow:
        return QStringLiteral("overflow");
    case PlatformError::Code::PathNotFound:
        return QStringLiteral("path not found");
    case PlatformError::Code::DeviceUnavailable:
        return QStringLiteral("device unavailable");
    case PlatformError::Code::SameFile:
        return QStringLiteral("source and destination are the same file");
    case PlatformError::Code::NotRegularFile:
        return QStringLiteral("source is not a regular file");
    case PlatformError::Code::TrashModuleMissing:
        return QStringLiteral("trash module not loaded");
    }
    return {};
}

QString logText(PlatformError::Code code, const QString& subject)
{
    // PathNotFound with subject "/a" gives "path not found: /a".
    return subject.isEmpty() ? codeName(code) : codeName(code) + QStringLiteral(": ") + subject;
}

} // namespace

// Members are initialised in the order the class declares them, so m_message reads m_subject after
// the move has filled it, and m_utf8 comes last. Reordering the declarations would break this. The
// pointer what() returns lives as long as m_utf8.
PlatformError::PlatformError(Code code, QString subject)
    : m_code(code), m_subject(std::move(subject)), m_message(logText(m_code, m_subject)),
      m_utf8(m_message.toUtf8())
{}

namespace toolkit_errors {

PlatformError invalidPropertyValue()
{
    return PlatformError(PlatformError::Code::InvalidPropertyValue);
}

PlatformError overflow()
{
    return PlatformError(PlatformError::Code::Overflow);
}

PlatformError pathNotFound(const QString& path)
{
    return PlatformError(PlatformError::Code::PathNotFound, path);
}

PlatformError deviceUnavailable(const QString& drive)
{
    return PlatformError(PlatformError::Code::DeviceUnavailable, drive);
}

} // namespace toolkit_errors

QString systemErrorText(int errorNumber)
{
    // strerror_r (GNU form) is thread-safe and follows the locale Qt set at start-up.
    char buffer[256];
    // The GNU form may return a fixed string and leave buffer untouched, so only the returned
    // pointer is read.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace chimlark
