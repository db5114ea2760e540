// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/waveinfo.h"

#include "decoder/wavedecoder.h"

#include <sndfile.h>

namespace chimlark {

namespace {

// Summarises a sound file without reading its samples. waveFormat opens a local WaveDecoder,
// returns nothing if that fails, and otherwise builds the result from the decoder's header
// figures, with sampleOf translating the libsndfile format code into a sample kind.
SoundFormat::Sample sampleOf(int format)
{
    // The mask drops the container bits, so the same encoding gives the same kind in any
    // container.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return SoundFormat::Sample::Pcm8;
    case SF_FORMAT_PCM_16:
        return SoundFormat::Sample::Pcm16;
    case SF_FORMAT_PCM_24:
        return SoundFormat::Sample::Pcm24;
    case SF_FORMAT_PCM_32:
        return SoundFormat::Sample::Pcm32;
    case SF_FORMAT_FLOAT:
        return SoundFormat::Sample::Float32;
    case SF_FORMAT_DOUBLE:
        return SoundFormat::Sample::Float64;
    case SF_FORMAT_ULAW:
        return SoundFormat::Sample::MuLaw;
    case SF_FORMAT_ALAW:
        return SoundFormat::Sample::ALaw;
    case SF_FORMAT_IMA_ADPCM:
        return SoundFormat::Sample::ImaAdpcm;
    case SF_FORMAT_MS_ADPCM:
        return SoundFormat::Sample::MsAdpcm;
    default:
        return SoundFormat::Sample::Other;
    }
}

} // namespace

std::optional<SoundFormat> waveFormat(const QString& path)
{
    WaveDecoder decoder;
    if (!decoder.open(path))
        return std::nullopt;
    // Converted to double before dividing, so 66150 frames at 44100 Hz give 1.5 seconds, not 1.
    // The divisor is not zero, since open() refuses a file without a sample rate.
    return SoundFormat{.seconds = double(decoder.frames()) / decoder.sampleRate(),
                       .sampleRate = decoder.sampleRate(),
                       .sample = sampleOf(decoder.format()),
                       .channels = decoder.channels()};
}

} // namespace chimlark
