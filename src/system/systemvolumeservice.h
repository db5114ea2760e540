// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/volumeservice.h"

#include <QString>
#include <QStringList>

namespace chimlark {

//! The volumes of the running system. The mount table is read again only once the kernel tells
//! that it changed (a mount or an unmount since the last read).
class SystemVolumeService : public VolumeService
{
public:
    SystemVolumeService();
    ~SystemVolumeService() override;
    SystemVolumeService(const SystemVolumeService&) = delete;
    SystemVolumeService& operator=(const SystemVolumeService&) = delete;

    QStringList drives() override;
    bool isAvailable(const QString& root) override;

private:
    bool mountsChanged();
    static QStringList readDrives();

    int m_mounts = -1; //!< /proc/self/mountinfo, polled for changes
    bool m_known = false;
    QStringList m_roots;
};

} // namespace chimlark
