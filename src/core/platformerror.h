// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

#include <exception>

namespace chimlark {

//! The one error a toolkit or system operation throws. It carries the text to show the user:
//! the system's own message for file operations, the toolkit's for control operations.
class PlatformError : public std::exception
{
public:
    explicit PlatformError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

//! The toolkit's own error texts.
namespace toolkit_errors {
QString invalidPropertyValue();
QString overflow();
QString pathNotFound(const QString& path);
QString deviceUnavailable(const QString& drive);
} // namespace toolkit_errors

//! The text of a system error number, in the user's locale.
QString systemErrorText(int errorNumber);

} // namespace chimlark
