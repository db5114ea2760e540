// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "wavedecoder.h"

#include "filenames.h"
#include "waveheader.h"

#include <sndfile.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

namespace {

//! Whether libsndfile read the file as its header says: the same container and encoding.
bool sameFormat(const WaveHeader& header, const SF_INFO& info)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    bool containerMatches = false;
    switch (header.container) {
    case WaveContainer::Riff:
    case WaveContainer::Rifx:
        containerMatches = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
        break;
    case WaveContainer::Rf64:
        containerMatches = container == SF_FORMAT_RF64;
        break;
    case WaveContainer::Wave64:
        containerMatches = container == SF_FORMAT_W64;
        break;
    }
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    bool encodingMatches = false;
    switch (header.encoding) {
    case WaveEncoding::Pcm:
        encodingMatches = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8 ||
                          subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                          subtype == SF_FORMAT_PCM_32;
        break;
    case WaveEncoding::Float:
        encodingMatches = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
        break;
    case WaveEncoding::MuLaw:
        encodingMatches = subtype == SF_FORMAT_ULAW;
        break;
    case WaveEncoding::ALaw:
        encodingMatches = subtype == SF_FORMAT_ALAW;
        break;
    case WaveEncoding::ImaAdpcm:
        encodingMatches = subtype == SF_FORMAT_IMA_ADPCM;
        break;
    case WaveEncoding::MsAdpcm:
        encodingMatches = subtype == SF_FORMAT_MS_ADPCM;
        break;
    }
    return containerMatches && encodingMatches && info.channels == header.channels &&
           info.samplerate == header.sampleRate;
}

} // namespace

WaveDecoder::~WaveDecoder()
{
    close();
}

bool WaveDecoder::open(const QString& path)
{
    close();
    // Opening a FIFO for reading waits for a writer, and libsndfile would then wait for data
    // forever: open without blocking and go on only with a regular file.
    const int descriptor =
        ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    // libsndfile reads more than is decoded here, and some of its decoders misbehave on crafted
    // input: it sees only files whose header names a container and an encoding decoded here.
    const std::optional<WaveHeader> header = readWaveHeader(descriptor, std::int64_t(status.st_size));
    if (!header) {
        ::close(descriptor);
        return false;
    }

    SF_INFO info{};
    // The descriptor stays ours, so that it is closed exactly once whatever libsndfile does.
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        ::close(descriptor);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 || !sameFormat(*header, info)) {
        sf_close(file);
        ::close(descriptor);
        return false;
    }
    m_file = file;
    m_descriptor = descriptor;
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    m_frames = std::min<std::int64_t>(info.frames, header->maxFrames());
    m_format = info.format;
    m_failed = false;
    m_position = 0;
    m_unmovedFrames = 0;
    // An ADPCM decoder holds a block, read at once, and gives it out over many calls.
    m_maxUnmovedFrames = 2 * std::max(header->samplesPerBlock, 1);
    m_fileOffset = ::lseek(descriptor, 0, SEEK_CUR);
    return true;
}

void WaveDecoder::close()
{
    if (m_file != nullptr)
        sf_close(m_file);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_file = nullptr;
    m_descriptor = -1;
    m_sampleRate = 0;
    m_channels = 0;
    m_frames = 0;
    m_format = 0;
    m_failed = false;
    m_position = 0;
    m_unmovedFrames = 0;
    m_maxUnmovedFrames = 0;
    m_fileOffset = -1;
}

std::int64_t WaveDecoder::read(float* buffer, std::int64_t maxFrames)
{
    if (m_file == nullptr || m_failed || maxFrames <= 0 || m_position >= m_frames)
        return 0;
    const sf_count_t count = sf_readf_float(m_file, buffer, std::min(maxFrames, m_frames - m_position));
    if (count <= 0) {
        m_failed = sf_error(m_file) != SF_ERR_NO_ERROR;
        m_position = m_frames;
        return 0;
    }
    const std::int64_t offset = ::lseek(m_descriptor, 0, SEEK_CUR);
    if (offset != m_fileOffset) {
        m_fileOffset = offset;
        m_unmovedFrames = 0;
    } else if ((m_unmovedFrames += count) > m_maxUnmovedFrames) {
        // Samples that come from no bytes of the file: the file has ended.
        m_position = m_frames;
        return 0;
    }
    m_position += count;
    return count;
}

} // namespace chimlark
