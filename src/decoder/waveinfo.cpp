// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/waveinfo.h"

#include "decoder/wavedecoder.h"

#include <QStringList>

#include <sndfile.h>

namespace chimlark {

namespace {

//! The size of one sample as the file stores it, with its kind where "bit" alone would mislead.
QString sampleText(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return QStringLiteral("8 bit");
    case SF_FORMAT_PCM_16:
        return QStringLiteral("16 bit");
    case SF_FORMAT_PCM_24:
        return QStringLiteral("24 bit");
    case SF_FORMAT_PCM_32:
        return QStringLiteral("32 bit");
    case SF_FORMAT_FLOAT:
        return QStringLiteral("32 bit float");
    case SF_FORMAT_DOUBLE:
        return QStringLiteral("64 bit float");
    case SF_FORMAT_ULAW:
        return QStringLiteral("8 bit μ-law");
    case SF_FORMAT_ALAW:
        return QStringLiteral("8 bit A-law");
    case SF_FORMAT_IMA_ADPCM:
        return QStringLiteral("4 bit IMA ADPCM");
    case SF_FORMAT_MS_ADPCM:
        return QStringLiteral("4 bit MS ADPCM");
    default:
        return {};
    }
}

} // namespace

QString unplayableFormatText()
{
    return QStringLiteral("再生できない形式");
}

QString waveFormatSummary(const QString& path)
{
    // The decoder is local, so its destructor closes the descriptor on both returns.
    WaveDecoder decoder;
    // An empty summary would say nothing, so every refusal by open(), from a missing file to an
    // unsupported encoding, ends in the same text.
    if (!decoder.open(path))
        return unplayableFormatText();
    // open() refuses a sample rate of zero or less, so the divisor is at least 1. frames() is
    // already cut to what the data bytes hold, so an inflated header does not lengthen the result:
    // 55125 frames at 44100 Hz give "1.25 秒".
    const double seconds = double(decoder.frames()) / decoder.sampleRate();
    QStringList parts{QStringLiteral("%1 秒").arg(seconds, 0, 'f', 2),
                      QStringLiteral("%1 Hz").arg(decoder.sampleRate())};
    // A format without a text gives an empty string, which is left out so that the joined line has
    // no empty field between two separators.
    const QString sample = sampleText(decoder.format());
    if (!sample.isEmpty())
        parts.append(sample);
    parts.append(QStringLiteral("%1 ch").arg(decoder.channels()));
    return parts.join(QStringLiteral(" / "));
}

} // namespace chimlark
