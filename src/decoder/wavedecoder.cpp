// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/wavedecoder.h"

#include "core/filenames.h"
#include "core/waveheader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

namespace {

//! A RIFF file whose data runs past what RIFF's 32-bit sizes can say (a recording never finished,
//! its sizes 0 or all ones, past 4 GiB) is shown to libsndfile as Wave64, which holds the same
//! encodings, little-endian too, with 64-bit sizes.
bool shownAsWave64(const WaveHeader& header)
{
    return header.container == WaveContainer::Wave64 ||
           (header.container == WaveContainer::Riff &&
            std::uint64_t(header.dataBytes) + header.format.size() + 64 > 0xFFFFFFFFu);
}

//! Whether libsndfile read the file as its header says: the same container and encoding.
bool sameFormat(const WaveHeader& header, const SF_INFO& info)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    bool containerMatches = false;
    switch (header.container) {
    case WaveContainer::Riff:
    case WaveContainer::Rifx:
        containerMatches = shownAsWave64(header) ? container == SF_FORMAT_W64
                                                 : container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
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

//! Numbers and names in the byte order of the container.
class HeaderBytes
{
public:
    explicit HeaderBytes(bool bigEndian) : m_bigEndian(bigEndian) {}

    void number(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back((unsigned char)(value >> (8 * (m_bigEndian ? width - 1 - i : i))));
    }
    void raw(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    void raw(const std::array<unsigned char, 16>& name) { raw(name.data(), name.size()); }
    void pad(std::size_t alignment)
    {
        while (m_bytes.size() % alignment != 0)
            m_bytes.push_back(0);
    }
    std::size_t size() const { return m_bytes.size(); }
    std::vector<unsigned char> take() { return std::move(m_bytes); }
    void append(const HeaderBytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
    }

private:
    std::vector<unsigned char> m_bytes;
    bool m_bigEndian;
};

//! The header libsndfile is shown: the file's container holding its format chunk, its sample count
//! and a data chunk of the bytes that are there, and nothing else. libsndfile parses the chunks it
//! knows (tag lists, markers, broadcast data) and some crafted ones keep it busy for good; none of
//! them is needed to play the sound.
std::vector<unsigned char> cleanHeader(const WaveHeader& header)
{
    const std::vector<unsigned char>& format = header.format;
    const auto dataBytes = std::uint64_t(header.dataBytes);

    if (shownAsWave64(header)) {
        // Sizes count the chunk's own header; chunks start on 8 bytes.
        HeaderBytes chunks(false);
        chunks.raw(wave64ChunkName("fmt "));
        chunks.number(24 + format.size(), 8);
        chunks.raw(format.data(), format.size());
        chunks.pad(8);
        if (header.factCount) {
            chunks.raw(wave64ChunkName("fact"));
            chunks.number(24 + header.factCount->size(), 8);
            chunks.raw(header.factCount->data(), header.factCount->size());
            chunks.pad(8);
        }
        chunks.raw(wave64ChunkName("data"));
        chunks.number(24 + dataBytes, 8);
        HeaderBytes bytes(false);
        bytes.raw(wave64ChunkName("riff"));
        bytes.number(40 + chunks.size() + dataBytes, 8);
        bytes.raw(wave64ChunkName("wave"));
        bytes.append(chunks);
        return bytes.take();
    }

    const bool bigEndian = header.container == WaveContainer::Rifx;
    const bool rf64 = header.container == WaveContainer::Rf64;
    HeaderBytes chunks(bigEndian);
    chunks.raw("fmt ", 4);
    chunks.number(format.size(), 4);
    chunks.raw(format.data(), format.size());
    chunks.pad(2);
    if (header.factCount) {
        chunks.raw("fact", 4);
        chunks.number(header.factCount->size(), 4);
        chunks.raw(header.factCount->data(), header.factCount->size());
    }
    chunks.raw("data", 4);
    // All ones: the size is in ds64. RIFF data past 32 bits went to Wave64 above.
    chunks.number(rf64 ? 0xFFFFFFFFu : std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu), 4);
    HeaderBytes bytes(bigEndian);
    bytes.raw(bigEndian ? "RIFX" : rf64 ? "RF64" : "RIFF", 4);
    if (rf64) {
        constexpr std::uint64_t ds64Bytes = 8 + 28;
        bytes.number(0xFFFFFFFFu, 4);
        bytes.raw("WAVE", 4);
        bytes.raw("ds64", 4);
        bytes.number(28, 4);
        bytes.number(4 + ds64Bytes + chunks.size() + dataBytes, 8);
        bytes.number(dataBytes, 8);
        bytes.number(std::uint64_t(header.maxFrames()), 8);
        bytes.number(0, 4);
    } else {
        bytes.number(std::min<std::uint64_t>(4 + chunks.size() + dataBytes, 0xFFFFFFFFu), 4);
        bytes.raw("WAVE", 4);
    }
    bytes.append(chunks);
    return bytes.take();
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
    const auto headerSize = std::int64_t(source.header.size());
    sf_count_t done = 0;
    if (source.offset < headerSize) {
        done = std::min<sf_count_t>(count, headerSize - source.offset);
        std::memcpy(bytes, source.header.data() + source.offset, std::size_t(done));
    }
    while (done < count) {
        const ssize_t got = ::pread(source.descriptor, bytes + done, std::size_t(count - done),
                                    off_t(source.dataOffset + source.offset + done - headerSize));
        if (got <= 0)
            break;
        done += got;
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

//! NaN and the infinities carry no sound: silence. Finite values past full scale are clipped there,
//! as any output would: no player ever sees a value it cannot convert.
void boundSamples(float* samples, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        const float value = samples[i];
        samples[i] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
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

    m_source = {.descriptor = descriptor,
                .header = cleanHeader(*header),
                .dataOffset = header->dataOffset,
                .size = 0,
                .offset = 0};
    m_source.size = std::int64_t(m_source.header.size()) + header->dataBytes;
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
    if (header->container == WaveContainer::Riff && shownAsWave64(*header)) {
        // The file is RIFF all the same; the extensible format chunk's tag makes it WAVEX.
        const bool extensible =
            header->format.size() >= 2 && header->format[0] == 0xFE && header->format[1] == 0xFF;
        m_format = (info.format & ~SF_FORMAT_TYPEMASK) | (extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
    }
    m_floatSamples = header->encoding == WaveEncoding::Float;
    m_doubleSamples = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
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
    m_floatSamples = false;
    m_doubleSamples = false;
    m_doubles = {};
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
    const std::int64_t wanted = std::min(maxFrames, m_frames - m_position);
    sf_count_t count = 0;
    if (m_doubleSamples) {
        // Read as they are: a finite value past float's range is clipped, not taken for infinity.
        m_doubles.resize(std::size_t(wanted * m_channels));
        count = sf_readf_double(m_file, m_doubles.data(), wanted);
        for (std::int64_t i = 0; i < std::max<sf_count_t>(count, 0) * m_channels; ++i) {
            const double value = m_doubles[std::size_t(i)];
            buffer[i] = std::isfinite(value) ? float(std::clamp(value, -1.0, 1.0)) : 0.0f;
        }
    } else {
        count = sf_readf_float(m_file, buffer, wanted);
    }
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
    if (m_floatSamples && !m_doubleSamples)
        boundSamples(buffer, count * m_channels);
    m_position += count;
    return count;
}

} // namespace chimlark
