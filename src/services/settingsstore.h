// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QMap>
#include <QString>

namespace chimlark {

//! The texts of a section's keys, by key.
using SettingsValues = QMap<QString, QString>;

//! Per-user persistent settings, addressed by application, section and key. Values are text.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    //! Every key of the section with its text, read at once; none when there is no store or it
    //! cannot be read.
    virtual SettingsValues readAll(const QString& application, const QString& section) = 0;

    //! Stores the texts of these keys in one write; the section's other keys and other sections
    //! stay. Never throws: a store that cannot be written keeps its previous contents.
    virtual void saveAll(const QString& application, const QString& section,
                         const SettingsValues& values) = 0;

    //! One key's text, or an empty string when there is none or the store cannot be read.
    QString read(const QString& application, const QString& section, const QString& key)
    {
        return readAll(application, section).value(key);
    }

    //! Stores one key's text, as saveAll does.
    void save(const QString& application, const QString& section, const QString& key, const QString& text)
    {
        saveAll(application, section, {{key, text}});
    }
};

} // namespace chimlark
