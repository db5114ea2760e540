// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/settingsstore.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace chimlark {

//! Settings in INI files, one per application: <configDirectory>/<application>/<application>.conf,
//! in the syntax of QSettings' IniFormat. The file is opened once for each read and each save; a
//! save writes a new file beside it and renames it over the old one. A link to a regular file is
//! followed (the file it leads to is replaced); a FIFO, a socket or a link to one or to nothing
//! reads as no settings and a save puts a file in its place; a directory or a device is neither
//! read nor written.
class IniSettingsStore : public SettingsStore
{
public:
    //! The default configuration directory: $XDG_CONFIG_HOME, else ~/.config.
    static QString defaultConfigDirectory();

    explicit IniSettingsStore(QString configDirectory = defaultConfigDirectory());

    QString fileName(const QString& application) const;

    SettingsValues readAll(const QString& application, const QString& section) override;
    void saveAll(const QString& application, const QString& section, const SettingsValues& values) override;

protected:
    //! Called just before each opening of path; a test makes its race here.
    virtual void aboutToOpen(const QByteArray& path) { static_cast<void>(path); }

private:
    struct Entry
    {
        enum Kind
        {
            Missing,
            File,       // a regular file, or a link to one
            Replaced,   // a FIFO, a socket, a link to one or to nothing: a file takes its place
            Untouched,  // a directory or a device, or a link to one
            Unreadable, // it could not be opened or read
        };
        Kind kind;
        QByteArray path;     // what a save replaces: the settings path, or the file a link leads to
        QByteArray contents; // of a File
        mode_t mode;         // of a File
        int error;           // why it is Unreadable
    };

    Entry openEntry(const QByteArray& path);
    static int replaceFile(const Entry& entry, const QByteArray& contents);

    QString m_configDirectory;
};

} // namespace chimlark
