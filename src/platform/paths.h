#pragma once

#include <QString>

namespace chimlark {

//! The path separator of this platform.
QChar pathSeparator();

//! directory + separator + name, without doubling a separator the directory already ends in.
QString JoinPath(const QString& directory, const QString& name);

//! The directory with the separator appended when it does not already end in one.
QString withTrailingSeparator(const QString& directory);

//! The last component of a path.
QString baseName(const QString& path);

//! A name the file lists do not show (names that begin with a dot).
bool isHiddenName(const QString& name);

} // namespace chimlark
