// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace chimlark {

//! The drives: mounted volumes that hold user files, each named by its root path.
//! Also keeps each drive's current directory for the run.
class VolumeService
{
public:
    virtual ~VolumeService() = default;

    //! The roots of the drives, "/" first.
    virtual QStringList drives() = 0;

    //! Whether the drive is mounted and ready now.
    virtual bool isAvailable(const QString& root) = 0;

    //! The root of the drive that holds the path (the longest root that is a prefix of it), or an
    //! empty string when none does.
    virtual QString driveOf(const QString& path);

    //! The drive's current directory: the one last recorded for it, else the working directory
    //! when it lies on that drive, else the root.
    virtual QString currentDirectory(const QString& root);
    virtual void setCurrentDirectory(const QString& root, const QString& directory);

private:
    QHash<QString, QString> m_currentDirectories;
};

} // namespace chimlark
