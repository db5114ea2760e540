// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "directoryscan.h"

#include "filenames.h"

#include "inputblocker.h"
#include "naturalorder.h"
#include "paths.h"
#include "platformerror.h"

#include <QGuiApplication>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace chimlark {

// Sorts patterns into a quick and a general form. "*.wav" is kept as the suffix ".wav", and "*" as
// an empty suffix that fits every name; "a*.wav" or "*.w?v" needs the regular expression.
NamePattern::NamePattern(const QString& pattern) : m_text(pattern)
{
    if (pattern.startsWith(QLatin1Char('*'))) {
        const QString rest = pattern.mid(1);
        if (!rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?'))) {
            m_suffix = rest;
            m_simple = true;
            m_ascii = std::all_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.unicode() < 0x80; });
            if (m_ascii)
                m_asciiSuffix = rest.toLatin1().toLower();
            return;
        }
    }
    // The conversion adds no anchors, so they are put around a group to hold for the whole
    // expression. Unlike $, \z does not let a trailing newline slip by.
    const QString expression = QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion);
    m_expression = QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(expression),
                                      QRegularExpression::CaseInsensitiveOption);
}

bool NamePattern::matches(const QString& name) const
{
    if (m_simple)
        return name.endsWith(m_suffix, Qt::CaseInsensitive);
    return m_expression.match(name).hasMatch();
}

// Same test on the raw bytes of a directory entry, which saves decoding names that are then
// rejected. Patterns without a plain ASCII suffix decode the name and go through matches().
bool NamePattern::matchesBytes(const char* name, qsizetype size) const
{
    if (!m_ascii)
        return matches(decodeFileName(name, size));
    const qsizetype length = m_asciiSuffix.size();
    // A shorter name would put tail before the start of the buffer. For "a.WAV" and ".wav", size 5
    // less length 4 starts the comparison at the dot.
    if (size < length)
        return false;
    const char* tail = name + size - length;
    for (qsizetype i = 0; i < length; ++i) {
        char c = tail[i];
        // Only the name is folded here, as the stored suffix is already lower case: 'W' (87)
        // becomes 'w' (119).
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != m_asciiSuffix.at(i))
            return false;
    }
    return true;
}

namespace {

class Directory
{
public:
    explicit Directory(const QString& path)
    {
        // opendir would stop at the NUL and might open another directory, so such a path is
        // reported as not found.
        if (holdsNul(path))
            errno = ENOENT;
        else
            m_dir = opendir(encodeFileName(path).constData());
        // Throwing from the constructor means the destructor does not run, so closedir never gets
        // a null handle.
        if (!m_dir)
            throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(path));
    }
    ~Directory() { closedir(m_dir); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    DIR* handle() const { return m_dir; }

private:
    DIR* m_dir = nullptr;
};

enum class Kind
{
    File,
    Directory,
    Other
};

// Flags of 0 make fstatat follow symbolic links, so a link counts as what it points to and a
// dangling one as Other. The name is looked up relative to the open directory.
Kind statKind(DIR* dir, const char* name)
{
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, 0) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    return Kind::Other;
}

// A count rather than a flag, so that with overlapping loads isLoadingDirectory() stays true until
// the last has ended.
std::atomic<int> g_loading{0};

} // namespace

// Compares the size of the directory itself, not of the files in it, so no entry has to be read.
bool isSmallDirectory(const QString& directory, qint64 limit)
{
    struct stat st;
    if (stat(encodeFileName(directory).constData(), &st) != 0)
        return true; // the scan reports the error
    return st.st_size < limit;
}

// Collects files and subdirectories in one pass. A null files pattern means that no files are
// wanted, not that all are.
DirectoryListing scanDirectory(const QString& path, const NamePattern* files, bool subdirectories)
{
    Directory directory(path);
    DirectoryListing listing;
    for (;;) {
        errno = 0; // readdir reports its errors only through errno
        const dirent* entry = readdir(directory.handle());
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // hidden, and the . and .. entries
        const auto size = qsizetype(std::strlen(name));
        const unsigned char type = entry->d_type;
        if (type == DT_REG) {
            if (files && files->matchesBytes(name, size))
                listing.files.append(decodeFileName(name, size));
        } else if (type == DT_DIR) {
            if (subdirectories)
                listing.subdirectories.append(decodeFileName(name, size));
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            // The name is tested first because finding the kind costs a system call. With "*.wav"
            // and no subdirectories wanted, a link called "notes.txt" is passed over without one.
            const bool fileWanted = files && files->matchesBytes(name, size);
            if (!fileWanted && !subdirectories)
                continue;
            const Kind kind = statKind(directory.handle(), name);
            if (kind == Kind::File && fileWanted)
                listing.files.append(decodeFileName(name, size));
            else if (kind == Kind::Directory && subdirectories)
                listing.subdirectories.append(decodeFileName(name, size));
        }
    }
    // readdir returns null both at the end and on failure; errno tells them apart. A failure
    // midway throws instead of passing off a partial list as complete.
    if (errno != 0)
        throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(path));
    sortNatural(listing.subdirectories);
    sortNatural(listing.files);
    return listing;
}

QStringList listFiles(const QString& directory, const NamePattern& pattern)
{
    return scanDirectory(directory, &pattern, false).files;
}

QStringList listSubdirectories(const QString& directory)
{
    return scanDirectory(directory, nullptr, true).subdirectories;
}

// Without an application object there is no cursor to change, so the scan then runs directly, as
// it does for a small directory.
DirectoryListing scanDirectoryInBackground(const QString& directory, const NamePattern* files,
                                           bool subdirectories)
{
    if (isSmallDirectory(directory) || !QGuiApplication::instance())
        return scanDirectory(directory, files, subdirectories);
    DirectoryListing listing;
    // The lambda fills a local by reference, so this relies on the work being finished when the
    // call returns.
    runDirectoryWork([&] { listing = scanDirectory(directory, files, subdirectories); });
    return listing;
}

void runDirectoryWork(const std::function<void()>& work)
{
    // Tying the cursor and the count to a scope undoes both even when an exception leaves this
    // function.
    struct Loading
    {
        Loading()
        {
            ++g_loading;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~Loading()
        {
            QGuiApplication::restoreOverrideCursor();
            --g_loading;
        }
    } loading;
    runInBackground(work);
}

bool isLoadingDirectory()
{
    return g_loading.load() > 0;
}

} // namespace chimlark
