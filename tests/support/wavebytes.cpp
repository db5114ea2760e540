// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "wavebytes.h"

#include <QtEndian>

#include <cmath>

namespace chimlark::test {

// Builds WAVE test data by appending to one growing byte array: the integer appenders fix the byte
// order, the chunk and header writers call them field by field, and waveBytes adds samples behind
// a finished header. qToLittleEndian gives the same bytes on any host, so 0x1234 becomes 34 12.
void appendLe16(QByteArray& bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

void appendLe32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLe64(QByteArray& bytes, quint64 value)
{
    char buffer[8];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 8);
}

void appendFormatChunk(QByteArray& bytes, quint16 formatTag, quint16 channels, quint32 sampleRate,
                       quint16 bitsPerSample)
{
    // Bits round up to whole bytes: 12-bit stereo takes 2 bytes a sample, so a frame is 4.
    const quint16 blockAlign = quint16(channels * ((bitsPerSample + 7) / 8));
    bytes.append("fmt ");
    appendLe32(bytes, 16);
    appendLe16(bytes, formatTag);
    appendLe16(bytes, channels);
    appendLe32(bytes, sampleRate);
    appendLe32(bytes, sampleRate * blockAlign);
    appendLe16(bytes, blockAlign);
    appendLe16(bytes, bitsPerSample);
}

QByteArray waveHeader(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 bitsPerSample,
                      quint32 dataBytes)
{
    QByteArray bytes("RIFF");
    // The RIFF size leaves out its own 8 bytes: WAVE (4), the fmt chunk (24) and the data header
    // (8) make 36.
    appendLe32(bytes, 36 + dataBytes);
    bytes.append("WAVE");
    appendFormatChunk(bytes, formatTag, channels, sampleRate, bitsPerSample);
    bytes.append("data");
    appendLe32(bytes, dataBytes);
    return bytes;
}

QByteArray waveBytes(double seconds, double frequency, int sampleRate)
{
    const quint32 frames = quint32(std::lround(seconds * sampleRate));
    QByteArray bytes = waveHeader(1, 1, quint32(sampleRate), 16, frames * 2);
    for (quint32 i = 0; i < frames; ++i) {
        // Half scale peaks near 16384 once multiplied by 32767, inside qint16.
        const double value = 0.5 * std::sin(2 * M_PI * frequency * i / sampleRate);
        appendLe16(bytes, quint16(qint16(std::lround(value * 32767))));
    }
    return bytes;
}

} // namespace chimlark::test
