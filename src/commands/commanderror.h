#pragma once

#include "platformerror.h"

#include <QString>

#include <exception>

namespace chimlark {

//! The text to show for an error caught at a command's boundary: the toolkit's or the system's
//! message for a PlatformError, the library's own text for anything else.
inline QString errorText(const std::exception& error)
{
    if (const auto* platformError = dynamic_cast<const PlatformError*>(&error))
        return platformError->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace chimlark
