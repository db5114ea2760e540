// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>

namespace chimlark::test {

void appendLe16(QByteArray& bytes, quint16 value);
void appendLe32(QByteArray& bytes, quint32 value);
void appendLe64(QByteArray& bytes, quint64 value);
//! A 16-byte "fmt " chunk with the block align and byte rate that follow from the other fields.
void appendFormatChunk(QByteArray& bytes, quint16 formatTag, quint16 channels, quint32 sampleRate,
                       quint16 bitsPerSample);

//! The bytes of a 44-byte WAVE header with any field values, good or bad, for dataBytes of data.
QByteArray waveHeader(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 bitsPerSample,
                      quint32 dataBytes);

//! The bytes of a mono 16-bit PCM WAVE file holding a sine tone.
QByteArray waveBytes(double seconds, double frequency, int sampleRate);

} // namespace chimlark::test
