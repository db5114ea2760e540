// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "inisettingsstore.h"

#include "filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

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
    const QSettings settings(fileName(application), QSettings::IniFormat);
    return textOf(settings.value(settingsKey(section, key)));
}

void IniSettingsStore::save(const QString& application, const QString& section, const QString& key,
                            const QString& text)
{
    const QString file = fileName(application);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError) {
        // An existing file that cannot be read would be replaced by one holding this key alone
        // (or an earlier save of this run could not be written either).
        qWarning("settings not saved: %s cannot be read", qPrintable(file));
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
    qWarning("settings not saved: %s cannot be written", qPrintable(file));
    // Qt keeps the unwritten value in its per-process cache of the file, where later reads would
    // find it: put back what the file holds.
    if (previous.isValid())
        settings.setValue(name, previous);
    else
        settings.remove(name);
}

} // namespace chimlark
