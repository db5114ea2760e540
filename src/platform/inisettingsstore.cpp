#include "inisettingsstore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace chimlark {

QString IniSettingsStore::defaultConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

IniSettingsStore::IniSettingsStore(QString configDirectory) : m_configDirectory(std::move(configDirectory)) {}

QString IniSettingsStore::fileName(const QString& application) const
{
    return QDir(m_configDirectory).filePath(application + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

QString IniSettingsStore::read(const QString& application, const QString& section, const QString& key)
{
    QSettings settings(fileName(application), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {};
    return settings.value(section + QLatin1Char('/') + key).toString();
}

void IniSettingsStore::save(const QString& application, const QString& section, const QString& key,
                            const QString& text)
{
    QDir().mkpath(QDir(m_configDirectory).filePath(application));
    QSettings settings(fileName(application), QSettings::IniFormat);
    settings.setValue(section + QLatin1Char('/') + key, text);
    settings.sync(); // written to a temporary file and renamed: a failure keeps the old file
}

} // namespace chimlark
