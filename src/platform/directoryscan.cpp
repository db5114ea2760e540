#include "directoryscan.h"

#include "filenames.h"

#include "naturalorder.h"
#include "paths.h"
#include "platformerror.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace chimlark {

NamePattern::NamePattern(const QString& pattern) : m_text(pattern)
{
    if (pattern.startsWith(QLatin1Char('*'))) {
        const QString rest = pattern.mid(1);
        if (!rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?'))) {
            m_suffix = rest;
            m_simple = true;
            return;
        }
    }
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

namespace {

class Directory
{
public:
    explicit Directory(const QString& path)
    {
        m_dir = opendir(encodeFileName(path).constData());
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

Kind kindOf(DIR* dir, const dirent* entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0)
            return Kind::Other;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

template <typename Accept> QStringList scan(const QString& path, Kind wanted, Accept accept)
{
    Directory directory(path);
    QStringList names;
    for (;;) {
        errno = 0; // readdir reports its errors only through errno
        const dirent* entry = readdir(directory.handle());
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue; // hidden, and the . and .. entries
        const QString name = decodeFileName(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (accept(name) && kindOf(directory.handle(), entry) == wanted)
            names.append(name);
    }
    if (errno != 0)
        throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(path));
    sortNatural(names);
    return names;
}

} // namespace

QStringList listFiles(const QString& directory, const NamePattern& pattern)
{
    return scan(directory, Kind::File, [&](const QString& name) { return pattern.matches(name); });
}

QStringList listSubdirectories(const QString& directory)
{
    return scan(directory, Kind::Directory, [](const QString&) { return true; });
}

} // namespace chimlark
