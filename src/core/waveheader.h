// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace chimlark {

//! The containers a sound file may come in.
enum class WaveContainer
{
    Riff,  //!< RIFF WAVE, little-endian
    Rifx,  //!< RIFX WAVE, big-endian
    Rf64,  //!< RF64 WAVE, sizes past 4 GB in its ds64 chunk
    Wave64 //!< Sony Wave64: GUID chunk names, 64-bit sizes
};

//! The encodings that are decoded; every other one makes the file unplayable.
enum class WaveEncoding
{
    Pcm,
    Float,
    MuLaw,
    ALaw,
    ImaAdpcm,
    MsAdpcm
};

//! What a sound file's header says, checked against the file's own size.
struct WaveHeader
{
    WaveContainer container = WaveContainer::Riff;
    WaveEncoding encoding = WaveEncoding::Pcm;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    //! ADPCM only: frames in one block of blockAlign bytes.
    int samplesPerBlock = 0;
    std::int64_t dataOffset = 0;
    //! The bytes of the data chunk that are really in the file: never more than it holds.
    std::int64_t dataBytes = 0;
    //! The format chunk's body, as much of it as the file holds up to maxFormatBytes, and the fact
    //! chunk's sample count as the file stores it (the compressed encodings'), for the decoder.
    std::vector<unsigned char> format;
    std::optional<std::array<unsigned char, 4>> factCount;

    //! More than any format chunk holds (MS ADPCM's coefficients included).
    static constexpr std::int64_t maxFormatBytes = 1024;

    //! The most frames dataBytes can hold in this encoding (a last, partial block by the bytes it has).
    std::int64_t maxFrames() const;
};

//! Wave64's name for the chunk of this FOURCC ("riff", "wave", "fmt ", "data", ...).
std::array<unsigned char, 16> wave64ChunkName(const char* fourcc);

//! Reads the header of a regular file of fileSize bytes through pread (the file offset is left
//! alone). Empty for anything but one of the containers above holding one of the encodings above
//! with at least one channel and a sample rate, and for a header cut short. Reads a bounded number
//! of chunks, so a crafted chunk list cannot keep it busy.
std::optional<WaveHeader> readWaveHeader(int descriptor, std::int64_t fileSize);

} // namespace chimlark
