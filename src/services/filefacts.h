// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QStringList>

namespace chimlark {

//! What can be told of a file at a glance, as the file list shows it when the file is hovered.
class FileFacts
{
public:
    virtual ~FileFacts() = default;

    //! One line per fact, e.g. the format (length, rate, sample size, channels) or that the file
    //! cannot be played; none where nothing can be told. Reads the header only; never throws.
    virtual QStringList describe(const QString& path) = 0;
};

} // namespace chimlark
