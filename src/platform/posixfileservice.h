#pragma once

#include "fileservice.h"

namespace chimlark {

//! The file service on a POSIX file system.
class PosixFileService : public FileService
{
public:
    void copy(const QString& source, const QString& destination) override;
    void remove(const QString& path) override;
    void rename(const QString& oldPath, const QString& newPath) override;
    int attributes(const QString& path) override;
    void setAttributes(const QString& path, int attributes) override;
    bool exists(const QString& path) override;
};

} // namespace chimlark
