// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "testdir.h"

#include "wavebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace chimlark::test {

TestDir::TestDir()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary directory: %s", qPrintable(m_dir.errorString()));
}

QString TestDir::filePath(const QString& relative) const
{
    // The path must be relative: QTemporaryDir answers an absolute one with an empty string.
    return m_dir.filePath(relative);
}

QString TestDir::createFile(const QString& relative, const QByteArray& contents)
{
    const QString path = filePath(relative);
    // Does nothing when the folders are already there, so several files can share one.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create %s", qPrintable(path));
    file.write(contents);
    // The QFile closes as it leaves scope, so the contents are flushed before the caller has the
    // path.
    return path;
}

QString TestDir::createWave(const QString& relative, double seconds, double frequency, int sampleRate)
{
    // The defaults ask for 0.05 seconds at 8000 Hz, which is 400 frames.
    return createFile(relative, waveBytes(seconds, frequency, sampleRate));
}

QString TestDir::createDirectory(const QString& relative)
{
    const QString path = filePath(relative);
    QDir().mkpath(path);
    return path;
}

QByteArray TestDir::contents(const QString& relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestDir::exists(const QString& relative) const
{
    // Follows symbolic links, so a link whose target is gone counts as missing.
    return QFileInfo::exists(filePath(relative));
}

} // namespace chimlark::test
