#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace chimlark {

//! A file name pattern with * and ? wildcards, matched against the whole name in any letter case.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern = QStringLiteral("*"));

    bool matches(const QString& name) const;
    const QString& text() const { return m_text; }

private:
    QString m_text;
    QString m_suffix; // set when the pattern is "*" followed by wildcard-free text
    bool m_simple = false;
    QRegularExpression m_expression; // the other patterns
};

//! The names of the regular files (symbolic links to them included) in the directory that match
//! the pattern and are not hidden, in natural order. Throws PlatformError when the directory
//! cannot be read.
QStringList listFiles(const QString& directory, const NamePattern& pattern);

//! The names of the subdirectories that are not hidden, in natural order. Throws PlatformError
//! when the directory cannot be read.
QStringList listSubdirectories(const QString& directory);

} // namespace chimlark
