#include "posixfileservice.h"

#include "platformerror.h"

// Placeholder until the POSIX implementation lands.
namespace chimlark {
void PosixFileService::copy(const QString&, const QString&) { throw PlatformError(QStringLiteral("copy")); }
void PosixFileService::remove(const QString&) { throw PlatformError(QStringLiteral("remove")); }
void PosixFileService::rename(const QString&, const QString&) { throw PlatformError(QStringLiteral("rename")); }
int PosixFileService::attributes(const QString&) { return 0; }
void PosixFileService::setAttributes(const QString&, int) {}
bool PosixFileService::exists(const QString&) { return false; }
} // namespace chimlark
