// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/fileuri.h"

#include "core/filenames.h"

namespace chimlark {

QByteArray fileUri(const QString& path)
{
    return QByteArrayLiteral("file://") + encodeFileName(path).toPercentEncoding("/");
}

QByteArray uriList(const QStringList& paths)
{
    QByteArray list;
    for (const QString& path : paths)
        list += fileUri(path) + "\r\n";
    return list;
}

QStringList pathsOfUriList(const QByteArray& list)
{
    QStringList paths;
    for (QByteArray line : list.split('\n')) {
        // Splitting at LF leaves the CR of each CR LF on the line, and trimming takes it off.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file:"))
            continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            rest = rest.mid(2);
            const qsizetype slash = rest.indexOf('/');
            if (slash < 0)
                continue;
            const QByteArray host = rest.left(slash).toLower();
            if (!host.isEmpty() && host != "localhost")
                continue;
            rest = rest.mid(slash);
        }
        if (!rest.startsWith('/'))
            continue;
        // Percent-decoding gives raw bytes, which need not be UTF-8, hence decodeFileName.
        paths.append(decodeFileName(QByteArray::fromPercentEncoding(rest)));
    }
    return paths;
}

} // namespace chimlark
