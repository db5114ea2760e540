// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/settingsstore.h"

#include <QString>

namespace chimlark {

//! Settings in INI files, one per application: <configDirectory>/<application>/<application>.conf.
class IniSettingsStore : public SettingsStore
{
public:
    //! The default configuration directory: $XDG_CONFIG_HOME, else ~/.config.
    static QString defaultConfigDirectory();

    explicit IniSettingsStore(QString configDirectory = defaultConfigDirectory());

    QString fileName(const QString& application) const;

    QString read(const QString& application, const QString& section, const QString& key) override;
    void save(const QString& application, const QString& section, const QString& key,
              const QString& text) override;

private:
    QString m_configDirectory;
};

} // namespace chimlark
