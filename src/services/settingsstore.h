// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! Per-user persistent settings, addressed by application, section and key. Values are text.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    //! The stored text, or an empty string when there is none or the store cannot be read.
    virtual QString read(const QString& application, const QString& section, const QString& key) = 0;

    //! Stores the text. Never throws: a store that cannot be written keeps its previous contents.
    virtual void save(const QString& application, const QString& section, const QString& key,
                      const QString& text) = 0;
};

} // namespace chimlark
