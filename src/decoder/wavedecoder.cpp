// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/wavedecoder.h"

#include "core/filenames.h"
#include "core/waveheader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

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

constexpr std::int64_t sizeFieldBytes = 4;
// Wave64's "junk" chunk.
constexpr std::array<unsigned char, 16> wave64Junk = {'j',  'u',  'n',  'k',  0xF3, 0xAC, 0xD3, 0x11,
                                                      0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

//! libsndfile parses the chunks it knows (lists, markers, broadcast data), and some crafted ones
//! keep it busy for ever: it is shown the others as padding it skips by their size, and nothing
//! past the chunks that are read.
void showOnlyWhatIsRead(const WaveHeader& header, WaveDecoder::Source& source)
{
    const bool wave64 = header.container == WaveContainer::Wave64;
    for (const std::int64_t chunk : header.otherChunks) {
        WaveDecoder::Source::Patch patch{.offset = chunk, .bytes = {}, .length = wave64 ? 16u : 4u};
        if (wave64)
            patch.bytes = wave64Junk;
        else
            std::memcpy(patch.bytes.data(), "JUNK", 4);
        source.patches.push_back(patch);
    }
    // libsndfile takes a size of 0 at its word; all ones it reads as "up to the end".
    if (header.dataRunsToEnd &&
        (header.container == WaveContainer::Riff || header.container == WaveContainer::Rifx)) {
        WaveDecoder::Source::Patch patch{
            .offset = header.dataOffset - sizeFieldBytes, .bytes = {}, .length = sizeFieldBytes};
        std::fill_n(patch.bytes.begin(), sizeFieldBytes, 0xFF);
        source.patches.push_back(patch);
    }
    for (const auto& patch : source.patches)
        source.patchesEnd = std::max(source.patchesEnd, patch.offset + std::int64_t(patch.length));
}

} // namespace

namespace {

using Source = WaveDecoder::Source;

sf_count_t sourceLength(void* user)
{
    return static_cast<Source*>(user)->size;
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* user)
{
    auto& source = *static_cast<Source*>(user);
    const std::int64_t base = whence == SEEK_CUR ? source.offset : whence == SEEK_END ? source.size : 0;
    // A crafted chunk size asks for offsets past the 64-bit range: a failed seek, as lseek's.
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, std::int64_t(offset), &target) || target < 0)
        return -1;
    source.offset = target;
    return target;
}

sf_count_t sourceRead(void* buffer, sf_count_t count, void* user)
{
    auto& source = *static_cast<Source*>(user);
    auto* bytes = static_cast<unsigned char*>(buffer);
    count = std::max<sf_count_t>(0, std::min<sf_count_t>(count, source.size - source.offset));
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(source.descriptor, bytes + done, std::size_t(count - done), off_t(source.offset + done));
        if (got <= 0)
            break;
        done += got;
    }
    if (source.offset < source.patchesEnd) {
        for (const Source::Patch& patch : source.patches) {
            const std::int64_t from = std::max(source.offset, patch.offset);
            const std::int64_t to = std::min(source.offset + done, patch.offset + std::int64_t(patch.length));
            for (std::int64_t i = from; i < to; ++i)
                bytes[i - source.offset] = patch.bytes[std::size_t(i - patch.offset)];
        }
    }
    source.offset += done;
    return done;
}

sf_count_t sourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell(void* user)
{
    return static_cast<Source*>(user)->offset;
}

SF_VIRTUAL_IO sourceIo{sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};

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

    m_source = {
        .descriptor = descriptor, .size = header->chunksEnd, .offset = 0, .patches = {}, .patchesEnd = 0};
    showOnlyWhatIsRead(*header, m_source);
    SF_INFO info{};
    // The descriptor stays ours, so that it is closed exactly once whatever libsndfile does.
    SNDFILE* file = sf_open_virtual(&sourceIo, SFM_READ, &info, &m_source);
    if (file == nullptr) {
        close();
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 || !sameFormat(*header, info)) {
        sf_close(file);
        close();
        return false;
    }
    m_file = file;
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    m_frames = std::min<std::int64_t>(info.frames, header->maxFrames());
    m_format = info.format;
    m_failed = false;
    m_position = 0;
    m_unmovedFrames = 0;
    // An ADPCM decoder holds a block, read at once, and gives it out over many calls.
    m_maxUnmovedFrames = 2 * std::int64_t(std::max(header->samplesPerBlock, 1));
    m_fileOffset = m_source.offset;
    return true;
}

void WaveDecoder::close()
{
    if (m_file != nullptr)
        sf_close(m_file);
    if (m_source.descriptor >= 0)
        ::close(m_source.descriptor);
    m_file = nullptr;
    m_source = {};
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
    const std::int64_t offset = m_source.offset;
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
