// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/platformerror.h"

#include <QtGlobal>

namespace chimlark {

//! The toolkit's 16-bit signed arithmetic: a result outside -32768..32767 is an overflow error.
inline qint16 checkedInt16(int value)
{
    if (value < -32768 || value > 32767)
        throw toolkit_errors::overflow();
    return static_cast<qint16>(value);
}

inline qint16 increment(qint16 value)
{
    return checkedInt16(int(value) + 1);
}

inline qint16 decrement(qint16 value)
{
    return checkedInt16(int(value) - 1);
}

} // namespace chimlark
