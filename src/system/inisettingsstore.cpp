// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/inisettingsstore.h"

#include "core/filenames.h"
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

namespace {

QString settingsKey(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// QSettings writes text as UTF-8, where a path's bytes that are not UTF-8 would become U+FFFD.
// Such a value is stored as its bytes ("@ByteArray(...)", escaped by Qt); every other value stays
// plain text, as earlier files have it.
QVariant storedForm(const QString& text)
{
    const QByteArray bytes = encodeFileName(text);
    if (QString::fromUtf8(bytes) == text)
        return text;
    return bytes;
}

QString textOf(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QByteArray)
        return decodeFileName(stored.toByteArray());
    return stored.toString();
}

enum class Entry
{
    Missing,
    File,      // a regular file, or a link to one
    Replaced,  // a FIFO, a socket, a link to one or to nothing: no settings, a file takes its place
    Untouched, // a directory or a device, or a link to one: neither read nor written
};

// Looked at without opening it: opening a FIFO waits for a writer, and a device may be endless.
Entry entryAt(const QByteArray& path)
{
    struct stat target;
    if (::stat(path.constData(), &target) != 0) {
        struct stat link;
        return ::lstat(path.constData(), &link) == 0 ? Entry::Replaced : Entry::Missing;
    }
    if (S_ISREG(target.st_mode))
        return Entry::File;
    if (S_ISDIR(target.st_mode) || S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        return Entry::Untouched;
    return Entry::Replaced;
}

} // namespace

QString IniSettingsStore::defaultConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

IniSettingsStore::IniSettingsStore(QString configDirectory) : m_configDirectory(std::move(configDirectory)) {}

QString IniSettingsStore::fileName(const QString& application) const
{
    return QDir(m_configDirectory)
        .filePath(application + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

QString IniSettingsStore::read(const QString& application, const QString& section, const QString& key)
{
    // Whatever Qt could parse counts, whatever the status: a file with malformed lines (FormatError)
    // costs those lines only, and one that cannot be read has no keys.
    const QString file = fileName(application);
    if (entryAt(QFile::encodeName(file)) != Entry::File)
        return {};
    const QSettings settings(file, QSettings::IniFormat);
    return textOf(settings.value(settingsKey(section, key)));
}

void IniSettingsStore::save(const QString& application, const QString& section, const QString& key,
                            const QString& text)
{
    const QString file = fileName(application);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray path = QFile::encodeName(file);
    switch (entryAt(path)) {
    case Entry::Untouched:
        qCWarning(chimlarkSettings, "settings not saved: %s is not a file", qPrintable(file));
        return;
    case Entry::Replaced:
        // Qt would write through a link, onto whatever it names: the entry itself goes.
        if (::unlink(path.constData()) != 0) {
            qCWarning(chimlarkSettings, "settings not saved: %s cannot be replaced", qPrintable(file));
            return;
        }
        break;
    case Entry::Missing:
    case Entry::File:
        break;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError) {
        // An existing file that cannot be read would be replaced by one holding this key alone
        // (or an earlier save of this run could not be written either).
        qCWarning(chimlarkSettings, "settings not saved: %s cannot be read", qPrintable(file));
        return;
    }
    // Written to a temporary file and renamed over the old one, never in place: a failed
    // write keeps the previous file.
    settings.setAtomicSyncRequired(true);
    const QString name = settingsKey(section, key);
    const QVariant previous = settings.value(name);
    settings.setValue(name, storedForm(text));
    settings.sync();
    if (settings.status() == QSettings::NoError || settings.status() == QSettings::FormatError)
        return;
    qCWarning(chimlarkSettings, "settings not saved: %s cannot be written", qPrintable(file));
    // Qt keeps the unwritten value in its per-process cache of the file, where later reads would
    // find it: put back what the file holds.
    if (previous.isValid())
        settings.setValue(name, previous);
    else
        settings.remove(name);
}

} // namespace chimlark
