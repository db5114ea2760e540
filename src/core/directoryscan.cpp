// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/directoryscan.h"

#include "core/filenames.h"

#include "core/naturalorder.h"
#include "core/paths.h"
#include "core/platformerror.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace chimlark {

// Lists a directory in one pass over the kernel's raw entries and filters names, where it can,
// before any text is made from them. A NamePattern settles its kind when built: a star and plain
// text become a suffix test, other patterns a regular expression. scanDirectory() reads block by
// block, goes by each entry's type byte, calls stat only where that byte does not settle the
// matter, and sorts at the end. The list functions are thin calls on it, and isListedFile()
// applies the same rules to a single name.
NamePattern::NamePattern(const QString& pattern) : m_text(pattern)
{
    // "*.wav" leaves the suffix ".wav", and "*" alone leaves an empty one that every name ends
    // with. "a*.wav" and "*a?.wav" go on to the regular expression.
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
    // The conversion is asked to leave out anchors because the next statement adds them. \z
    // accepts only the very end, whereas $ would also match before a final line break, which a
    // file name may hold.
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

bool NamePattern::matchesBytes(const char* name, qsizetype size) const
{
    // m_ascii is set only for suffix patterns, so regular expressions and non-ASCII suffixes take
    // the decoded route.
    if (!m_ascii)
        return matches(decodeFileName(name, size));
    const qsizetype length = m_asciiSuffix.size();
    // Without this test the tail would start before the name.
    if (size < length)
        return false;
    const char* tail = name + size - length;
    for (qsizetype i = 0; i < length; ++i) {
        char c = tail[i];
        // Only A to Z are folded, as the suffix is already lower case: for "Take.WAV" the tail
        // starts at 8 - 4 = 4, and 'W' (87) becomes 'w' (119).
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != m_asciiSuffix.at(i))
            return false;
    }
    return true;
}

namespace {

// Owns one open descriptor. Copying is ruled out because two owners would close it twice, and as a
// failed constructor throws, the destructor only ever sees a valid descriptor.
class Directory
{
public:
    explicit Directory(const QString& path)
    {
        // open() stops at the first NUL and would open a shorter path than the one asked for.
        // Setting errno by hand sends this case through the same error report.
        if (holdsNul(path))
            errno = ENOENT;
        else
            m_fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(path));
    }
    ~Directory() { ::close(m_fd); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

//! Big enough that the system calls are a small part of a big folder's read (some 30 000 entries
//! a call); its pages are touched only as far as a call fills them.
constexpr std::size_t ReadBufferBytes = std::size_t(1024) * 1024;

//! The layout the kernel writes for getdents64.
struct KernelDirent
{
    quint64 inode;
    qint64 next;
    // The size of the whole record, name and padding included, and so the step to the next one.
    unsigned short length;
    unsigned char type;
    // Only the start of the name; the rest runs past the struct up to its NUL.
    char name[1];
};

enum class Kind
{
    File,
    Directory,
    Other
};

// Flag 0 follows links, so a link to a regular file is a File. A dangling link, or an entry
// deleted since it was read, fails and counts as Other.
Kind statKind(int directory, const char* name)
{
    struct stat st;
    if (fstatat(directory, name, &st, 0) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    return Kind::Other;
}

} // namespace

bool isSmallDirectory(const QString& directory, qint64 limit)
{
    struct stat st;
    if (stat(encodeFileName(directory).constData(), &st) != 0)
        return true; // the scan reports the error
    return st.st_size < limit;
}

DirectoryListing scanDirectory(const QString& path, const NamePattern* files, bool subdirectories)
{
    Directory directory(path);
    DirectoryListing listing;
    PageBuffer buffer;
    buffer.resize(ReadBufferBytes);
    for (;;) {
        // A call returns the number of bytes it filled in and 0 at the end, so a big directory
        // takes several rounds.
        const long length = syscall(SYS_getdents64, directory.fd(), buffer.data(), buffer.size());
        if (length < 0)
            throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(path));
        if (length == 0)
            break;
        for (long at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const KernelDirent*>(buffer.data() + at);
            // Advanced before the first continue; otherwise a skipped entry would be read again
            // forever.
            at += entry->length;
            const char* name = entry->name;
            if (name[0] == '.')
                continue; // hidden, and the . and .. entries
            const auto size = qsizetype(std::strlen(name));
            const unsigned char type = entry->type;
            if (type == DT_REG) {
                if (files && files->matchesBytes(name, size))
                    listing.files.append(name, size);
            } else if (type == DT_DIR) {
                if (subdirectories)
                    listing.subdirectories.append(decodeFileName(name, size));
            } else if (type == DT_LNK || type == DT_UNKNOWN) {
                // The name is tested first because stat costs a system call. An entry whose name
                // fails still needs it when subdirectories are wanted, since it may be a link to
                // one.
                const bool fileWanted = files && files->matchesBytes(name, size);
                if (!fileWanted && !subdirectories)
                    continue;
                const Kind kind = statKind(directory.fd(), name);
                if (kind == Kind::File && fileWanted)
                    listing.files.append(name, size);
                else if (kind == Kind::Directory && subdirectories)
                    listing.subdirectories.append(decodeFileName(name, size));
            }
        }
    }
    buffer.clear();
    sortNatural(listing.subdirectories);
    sortNatural(listing.files);
    return listing;
}

bool isListedFile(int directory, const char* name, qsizetype size, const NamePattern& pattern)
{
    // The cheap tests come first, and stat runs only for names that pass them.
    return name[0] != '.' && pattern.matchesBytes(name, size) && statKind(directory, name) == Kind::File;
}

QStringList listFiles(const QString& directory, const NamePattern& pattern)
{
    return scanDirectory(directory, &pattern, false).files.toStrings();
}

QStringList listSubdirectories(const QString& directory)
{
    // A null pattern means that no files are wanted.
    return scanDirectory(directory, nullptr, true).subdirectories;
}

} // namespace chimlark
