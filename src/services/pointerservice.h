// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! The screen pointer.
class PointerService
{
public:
    enum Shape
    {
        Default = 0,
        Hourglass = 11
    };

    virtual ~PointerService() = default;

    //! Hourglass over every window of the program, or back to the default pointer.
    virtual void SetBusyPointer(Shape shape) = 0;
};

} // namespace chimlark
