// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/soundformat.h"

#include <QString>

#include <optional>

namespace chimlark {

//! What can be told of a file at a glance, as figures and kinds; the window that shows it words it.
struct FileDescription
{
    //! Whether anything could be told of the file at all; nothing else holds while it is false.
    bool known = false;
    //! Its format; none where the file cannot be played.
    std::optional<SoundFormat> format;

    friend bool operator==(const FileDescription&, const FileDescription&) = default;
};

//! A file's facts, as the file list shows them when the file is hovered.
class FileFacts
{
public:
    virtual ~FileFacts() = default;

    //! The file's facts, e.g. its format or that it cannot be played; nothing known where nothing
    //! can be told. Reads the header only; never throws.
    virtual FileDescription describe(const QString& path) = 0;
};

} // namespace chimlark
