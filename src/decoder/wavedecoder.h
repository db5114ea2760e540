// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct sf_private_tag;

namespace chimlark {

//! Reads a sound file from disk, block by block, as interleaved float frames (libsndfile).
//! Integer samples are scaled to [-1, 1); float samples pass as they are within [-1, 1], so that 24-
//! and 32-bit files keep their resolution, clipped at full scale beyond it, and NaN or infinite ones
//! are silence: every sample given is finite and within [-1, 1]. Reads only what is asked for: memory does
//! not grow with the file. Only the containers and encodings of waveheader.h are decoded, and never more
//! frames than the file's bytes hold, whatever its header claims.
class WaveDecoder
{
public:
    WaveDecoder() = default;
    ~WaveDecoder();
    WaveDecoder(const WaveDecoder&) = delete;
    WaveDecoder& operator=(const WaveDecoder&) = delete;

    //! Opens the file and reads its header, closing any file opened before. Returns false, at once,
    //! for anything that is not a regular file (FIFOs and devices are never waited on), for a file
    //! in another container or encoding (readWaveHeader), for one libsndfile cannot read or reads
    //! otherwise than its header says, and for one without channels or sample rate.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    //! The header's figures; meaningful while open. frames() is what the file's bytes can hold
    //! when the header claims more.
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    std::int64_t frames() const { return m_frames; }
    //! The libsndfile format code (SF_FORMAT_*): container in the upper bits, encoding in the lower.
    int format() const { return m_format; }

    //! Reads up to maxFrames frames into buffer (maxFrames * channels() floats) and returns how many
    //! it read: 0 at the end, and from then on. The end comes after frames() frames at the latest,
    //! or sooner when reading stops moving through the file (a decoder making up samples).
    //! A decoding error also ends the stream; failed() tells.
    std::int64_t read(float* buffer, std::int64_t maxFrames);
    bool failed() const { return m_failed; }

    //! The file as libsndfile reads it (through callbacks of the decoder's own): a header made
    //! here from the file's format, then the bytes of its data chunk, read with pread.
    struct Source
    {
        int descriptor = -1;
        std::vector<unsigned char> header;
        std::int64_t dataOffset = 0;
        std::int64_t size = 0; //!< the header's bytes and the data's
        std::int64_t offset = 0;
    };

private:
    sf_private_tag* m_file = nullptr;
    Source m_source;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::int64_t m_frames = 0;
    int m_format = 0;
    bool m_floatSamples = false;
    bool m_doubleSamples = false;
    std::vector<double> m_doubles; //!< a block of a 64-bit float file, before it is bounded
    std::int64_t m_position = 0;
    //! Frames given since the read offset last moved, and the most a decoder may hold in memory.
    std::int64_t m_unmovedFrames = 0;
    std::int64_t m_maxUnmovedFrames = 0;
    std::int64_t m_fileOffset = -1;
    bool m_failed = false;
};

} // namespace chimlark
