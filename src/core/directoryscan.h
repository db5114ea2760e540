// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/namelist.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace chimlark {

//! A file name pattern with * and ? wildcards, matched against the whole name in any letter case.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern = QStringLiteral("*"));

    bool matches(const QString& name) const;
    //! The same answer for a name as read from the disk. A "*" and ASCII suffix (such as *.wav) is
    //! compared in bytes, so that no text is made for the names it turns away.
    bool matchesBytes(const char* name, qsizetype size) const;
    const QString& text() const { return m_text; }

private:
    QString m_text;
    QString m_suffix;         // set when the pattern is "*" followed by wildcard-free text
    QByteArray m_asciiSuffix; // that suffix, lower case, when it is all ASCII
    bool m_simple = false;
    bool m_ascii = false;
    QRegularExpression m_expression; // the other patterns
};

//! What one read of a directory found, each list in natural order.
struct DirectoryListing
{
    QStringList subdirectories; //!< not hidden
    NameList files;             //!< regular files (symbolic links to them included), not hidden, matching
};

//! Reads the directory once: its subdirectories when asked for, and the files that match the
//! pattern when one is given. Throws PlatformError when the directory cannot be read.
DirectoryListing scanDirectory(const QString& directory, const NamePattern* files, bool subdirectories);

//! Whether the entry of that name in the directory (an open descriptor) is one scanDirectory lists
//! among the files: not hidden, matching, a regular file or a link to one.
bool isListedFile(int directory, const char* name, qsizetype size, const NamePattern& pattern);

//! The names of the regular files (symbolic links to them included) in the directory that match
//! the pattern and are not hidden, in natural order. Throws PlatformError when the directory
//! cannot be read.
QStringList listFiles(const QString& directory, const NamePattern& pattern);

//! The names of the subdirectories that are not hidden, in natural order. Throws PlatformError
//! when the directory cannot be read.
QStringList listSubdirectories(const QString& directory);

//! Below this size a directory (some 8 000 entries) is read quicker than a thread and a local event
//! loop start, and well within a frame.
constexpr qint64 SmallDirectoryBytes = qint64(256) * 1024;

//! Whether the directory is small enough to read at once, without a worker thread: its size in
//! bytes (which grows with its entries on most file systems) is below the limit.
bool isSmallDirectory(const QString& directory, qint64 limit = SmallDirectoryBytes);

} // namespace chimlark
