#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace chimlark::test {

TestDir::TestDir()
{
    Q_ASSERT(m_dir.isValid());
}

QString TestDir::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString TestDir::createFile(const QString& relative, const QByteArray& contents)
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create %s", qPrintable(path));
    file.write(contents);
    return path;
}

QString TestDir::createWave(const QString& relative, double seconds, double frequency, int sampleRate)
{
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
    return QFileInfo::exists(filePath(relative));
}

namespace {

void appendLe32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLe16(QByteArray& bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

} // namespace

QByteArray waveBytes(double seconds, double frequency, int sampleRate)
{
    const quint32 frames = quint32(std::lround(seconds * sampleRate));
    const quint32 dataSize = frames * 2;
    QByteArray bytes;
    bytes.append("RIFF");
    appendLe32(bytes, 36 + dataSize);
    bytes.append("WAVEfmt ");
    appendLe32(bytes, 16);
    appendLe16(bytes, 1); // PCM
    appendLe16(bytes, 1); // mono
    appendLe32(bytes, quint32(sampleRate));
    appendLe32(bytes, quint32(sampleRate) * 2);
    appendLe16(bytes, 2);
    appendLe16(bytes, 16);
    bytes.append("data");
    appendLe32(bytes, dataSize);
    for (quint32 i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * frequency * i / sampleRate);
        appendLe16(bytes, quint16(qint16(std::lround(value * 32767))));
    }
    return bytes;
}

} // namespace chimlark::test
