// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/applicationinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace chimlark {

// Works out the program's directory and its help document from where the executable lies.
ApplicationInfo ApplicationInfo::current()
{
    ApplicationInfo info;
    info.path = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("Chimlark32.html");
    const QDir dir(info.path);
    const QString beside = dir.filePath(name);
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral("../share/chimlark32/") + name));
    // The installed document is used only when none lies beside the program; with neither present,
    // the path beside it is still given.
    info.helpFile = QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
    return info;
}

} // namespace chimlark
