// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

#include <exception>

namespace chimlark {

//! The one error a toolkit or system operation throws. A file operation's error carries the
//! system's (or library's) own message; a control operation's, and a file operation's own refusal,
//! carries a code and the name it concerns, which the layer that shows it words
//! (see widgets/widgettexts.h).
class PlatformError : public std::exception
{
public:
    enum class Code
    {
        Message, //!< message() is the system's or library's own text
        InvalidPropertyValue,
        Overflow,
        PathNotFound,       //!< subject() is the path
        DeviceUnavailable,  //!< subject() is the drive
        SameFile,           //!< a copy's source and destination are one file
        NotRegularFile,     //!< a copy's source is no regular file (a FIFO, a device)
        TrashModuleMissing, //!< subject() is the file name of the module that holds the trash
    };

    explicit PlatformError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    explicit PlatformError(Code code, QString subject = {});

    Code code() const noexcept { return m_code; }
    //! The path, drive or module the error names; empty for the others.
    const QString& subject() const noexcept { return m_subject; }
    //! The system's own text, or for an error with a code that code's name and subject, for the
    //! logs.
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Code m_code = Code::Message;
    QString m_subject;
    QString m_message;
    QByteArray m_utf8;
};

//! The toolkit's own errors.
namespace toolkit_errors {
PlatformError invalidPropertyValue();
PlatformError overflow();
PlatformError pathNotFound(const QString& path);
PlatformError deviceUnavailable(const QString& drive);
} // namespace toolkit_errors

//! The text of a system error number, in the user's locale.
QString systemErrorText(int errorNumber);

} // namespace chimlark
