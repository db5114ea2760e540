// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! The system warning sound.
class BeepService
{
public:
    virtual ~BeepService() = default;
    virtual void beep() = 0;
};

} // namespace chimlark
