// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/waveheader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <unistd.h>

namespace chimlark {

namespace {

//! More chunks than any real file has; a file of tiny chunks ends the walk here.
constexpr int maxChunks = 4096;
constexpr int formatTagPcm = 0x0001;
constexpr int formatTagMsAdpcm = 0x0002;
constexpr int formatTagFloat = 0x0003;
constexpr int formatTagALaw = 0x0006;
constexpr int formatTagMuLaw = 0x0007;
constexpr int formatTagImaAdpcm = 0x0011;
constexpr int formatTagExtensible = 0xFFFE;

using Guid = std::array<unsigned char, 16>;
// Wave64 names its chunks by GUID: "riff" has its own, the others are their FOURCC followed by
// one common suffix.
constexpr Guid wave64Riff = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                             0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::array<unsigned char, 12> wave64Suffix = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                                        0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE: the format tag, then this.
constexpr std::array<unsigned char, 14> extensibleSuffix = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads by absolute offset within a fixed file size and decodes numbers in the container's byte
// order. It borrows the descriptor and does not close it.
class Reader
{
public:
    Reader(int descriptor, std::int64_t size, bool bigEndian)
        : m_descriptor(descriptor), m_size(size), m_bigEndian(bigEndian)
    {}

    //! Exactly size bytes at offset, or false.
    bool read(std::int64_t offset, void* buffer, std::size_t size) const
    {
        // Comparing with the space left, rather than adding offset and size, keeps a huge offset
        // from overflowing.
        if (offset < 0 || offset > m_size || std::int64_t(size) > m_size - offset)
            return false;
        auto* bytes = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count = ::pread(m_descriptor, bytes + done, size - done, off_t(offset + done));
            // pread may return fewer bytes than asked, so the loop goes on; zero means the file
            // has become shorter than the size given.
            if (count <= 0)
                return false;
            done += std::size_t(count);
        }
        return true;
    }

    // Assembles size bytes, at most 8, from the least significant up. 44 AC 00 00 gives 44100 in
    // little-endian order; a big-endian file stores the same value as 00 00 AC 44.
    std::uint64_t number(const unsigned char* bytes, int size) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t(bytes[m_bigEndian ? size - 1 - i : i]) << (8 * i);
        return value;
    }

    std::int64_t size() const { return m_size; }

private:
    int m_descriptor;
    std::int64_t m_size;
    bool m_bigEndian;
};

bool isWave64Chunk(const unsigned char* id, const char* fourcc)
{
    // id must point to 16 bytes: four of name, then the shared suffix.
    return std::memcmp(id, fourcc, 4) == 0 && std::memcmp(id + 4, wave64Suffix.data(), 12) == 0;
}

//! The fmt chunk's fields into header; false for an encoding that is not decoded.
bool readFormat(const Reader& reader, std::int64_t offset, std::uint64_t size, WaveHeader& header)
{
    if (size < 16)
        return false;
    // The fields read below must be in the file; the decoder is given the rest of the body too.
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(size, 40));
    const std::int64_t inFile = reader.size() - offset;
    if (inFile < std::int64_t(wanted))
        return false;
    // The smallest of the three limits is still at least wanted, so each field read below lies
    // inside the vector. A chunk claiming 2000 bytes with 300 left in the file keeps 300.
    header.format.resize(std::size_t(
        std::min<std::uint64_t>({size, std::uint64_t(WaveHeader::maxFormatBytes), std::uint64_t(inFile)})));
    if (!reader.read(offset, header.format.data(), header.format.size()))
        return false;
    const unsigned char* bytes = header.format.data();
    int tag = int(reader.number(bytes, 2));
    header.channels = int(reader.number(bytes + 2, 2));
    // Capped so that a rate such as 0xFFFFFFFF does not turn negative as an int.
    header.sampleRate = int(std::min<std::uint64_t>(reader.number(bytes + 4, 4), 0x7FFFFFFF));
    header.blockAlign = int(reader.number(bytes + 12, 2));
    header.bitsPerSample = int(reader.number(bytes + 14, 2));
    // The extension's length sits in bytes 16 and 17; a body too short to have it counts as having
    // no extension.
    const int extraSize = wanted >= 18 ? int(reader.number(bytes + 16, 2)) : 0;
    if (tag == formatTagExtensible) {
        // The 22 extra bytes run from 18 to 39: six bytes of other fields, then the GUID at 24,
        // whose first two bytes are the tag and whose last 14 must match the suffix.
        if (wanted < 40 || extraSize < 22 || std::memcmp(bytes + 26, extensibleSuffix.data(), 14) != 0)
            return false;
        // The GUID is stored in little-endian order whatever the container.
        tag = bytes[24] | (bytes[25] << 8);
        // The ADPCM tags stop here, so samplesPerBlock is not taken from an extensible body, where
        // bytes 18 and 19 hold another field.
        if (tag != formatTagPcm && tag != formatTagFloat && tag != formatTagALaw && tag != formatTagMuLaw)
            return false;
    }
    switch (tag) {
    case formatTagPcm:
        header.encoding = WaveEncoding::Pcm;
        // Widths that are not whole bytes, such as 12 or 20, pass; maxFrames rounds them up.
        return header.bitsPerSample >= 1 && header.bitsPerSample <= 32;
    case formatTagFloat:
        header.encoding = WaveEncoding::Float;
        return header.bitsPerSample == 32 || header.bitsPerSample == 64;
    case formatTagALaw:
        header.encoding = WaveEncoding::ALaw;
        // The bit depth is not checked, and maxFrames counts one byte per sample.
        return true;
    case formatTagMuLaw:
        header.encoding = WaveEncoding::MuLaw;
        return true;
    case formatTagImaAdpcm:
    case formatTagMsAdpcm:
        header.encoding = tag == formatTagImaAdpcm ? WaveEncoding::ImaAdpcm : WaveEncoding::MsAdpcm;
        if (wanted < 20 || extraSize < 2)
            return false;
        header.samplesPerBlock = int(reader.number(bytes + 18, 2));
        // A blockAlign of zero must fail here, because maxFrames divides by it for these
        // encodings.
        return header.samplesPerBlock > 0 && header.blockAlign > 0;
    default:
        return false;
    }
}

} // namespace

std::array<unsigned char, 16> wave64ChunkName(const char* fourcc)
{
    // fourcc must have four readable bytes. "riff" is handled apart because its GUID does not end
    // in the common suffix.
    if (std::memcmp(fourcc, "riff", 4) == 0)
        return wave64Riff;
    std::array<unsigned char, 16> name{};
    std::memcpy(name.data(), fourcc, 4);
    std::memcpy(name.data() + 4, wave64Suffix.data(), wave64Suffix.size());
    return name;
}

std::int64_t WaveHeader::maxFrames() const
{
    if (channels <= 0 || dataBytes <= 0)
        return 0;
    switch (encoding) {
    case WaveEncoding::ImaAdpcm:
    case WaveEncoding::MsAdpcm: {
        // A block holds its header's samples and two per byte after it, whatever the fmt chunk claims.
        const std::int64_t headerBytes = encoding == WaveEncoding::ImaAdpcm ? 4 : 7;
        const std::int64_t headerFrames = encoding == WaveEncoding::ImaAdpcm ? 1 : 2;
        const auto framesIn = [&](std::int64_t bytes) {
            const std::int64_t codes = bytes - headerBytes * channels;
            // For IMA stereo with 1024-byte blocks, 8 bytes are headers and 1016 are codes, giving
            // 1 + 1016 * 2 / 2 = 1017 frames. Fewer bytes than the headers need give 0.
            return codes < 0 ? 0 : headerFrames + codes * 2 / channels;
        };
        // A samplesPerBlock larger than the block can hold is cut to what fits.
        const std::int64_t perBlock = std::min<std::int64_t>(samplesPerBlock, framesIn(blockAlign));
        const std::int64_t partial = std::min<std::int64_t>(perBlock, framesIn(dataBytes % blockAlign));
        // With those blocks, samplesPerBlock 1017 and 3000 data bytes, two full blocks give 2034
        // frames and the remaining 952 bytes give 945, so 2979 in all.
        return dataBytes / blockAlign * perBlock + partial;
    }
    case WaveEncoding::MuLaw:
    case WaveEncoding::ALaw:
        return dataBytes / channels;
    case WaveEncoding::Pcm:
    case WaveEncoding::Float:
        break;
    }
    // Samples take whole bytes: 12-bit stereo needs 2 * 2 = 4 bytes a frame.
    const std::int64_t frameBytes = std::int64_t(channels) * ((bitsPerSample + 7) / 8);
    // When the computed frame size and blockAlign disagree, the smaller one divides, so the result
    // stays an upper bound: 400 bytes with sizes 4 and 2 give 200 frames. The floor of 1 prevents
    // a division by zero.
    return dataBytes / std::max<std::int64_t>(1, std::min<std::int64_t>(frameBytes, std::max(blockAlign, 1)));
}

std::optional<WaveHeader> readWaveHeader(int descriptor, std::int64_t fileSize)
{
    unsigned char start[40] = {};
    WaveHeader header;
    std::int64_t offset = 0;
    bool wave64 = false;
    {
        // The byte order is not known yet, so the probe only fetches bytes for comparison and
        // decodes no number.
        const Reader probe(descriptor, fileSize, false);
        if (!probe.read(0, start, 12))
            return std::nullopt;
        if (std::memcmp(start + 8, "WAVE", 4) == 0 && std::memcmp(start, "RIFF", 4) == 0)
            header.container = WaveContainer::Riff;
        else if (std::memcmp(start + 8, "WAVE", 4) == 0 && std::memcmp(start, "RIFX", 4) == 0)
            header.container = WaveContainer::Rifx;
        else if (std::memcmp(start + 8, "WAVE", 4) == 0 && std::memcmp(start, "RF64", 4) == 0)
            header.container = WaveContainer::Rf64;
        else if (probe.read(0, start, 40) && std::memcmp(start, wave64Riff.data(), 16) == 0 &&
                 isWave64Chunk(start + 24, "wave"))
            header.container = WaveContainer::Wave64;
        else
            return std::nullopt;
        wave64 = header.container == WaveContainer::Wave64;
        // Skips the container's name, size and "WAVE" mark: 16 + 8 + 16 bytes in Wave64, 4 + 4 + 4
        // in the others. The size stored there is not used.
        offset = wave64 ? 40 : 12;
    }
    const Reader reader(descriptor, fileSize, header.container == WaveContainer::Rifx);
    const std::int64_t chunkHeaderSize = wave64 ? 24 : 8;
    std::uint64_t ds64DataSize = 0;
    bool haveDs64 = false;
    bool haveFormat = false;
    bool haveData = false;
    // The two chunks may come in either order, and the walk stops once both are found, so a fact
    // chunk after them is not read.
    for (int chunk = 0; chunk < maxChunks && !(haveFormat && haveData); ++chunk) {
        unsigned char chunkHeader[24] = {};
        // Running out of file is not a failure in itself; the check after the loop decides whether
        // enough was found.
        if (!reader.read(offset, chunkHeader, std::size_t(chunkHeaderSize)))
            break;
        const unsigned char* id = chunkHeader;
        std::uint64_t size = 0;
        if (wave64) {
            // The size counts the chunk's own header.
            size = reader.number(chunkHeader + 16, 8);
            // Without this, the subtraction below would wrap to a huge size.
            if (size < std::uint64_t(chunkHeaderSize))
                break;
            size -= std::uint64_t(chunkHeaderSize);
        } else {
            size = reader.number(chunkHeader + 4, 4);
        }
        const std::int64_t body = offset + chunkHeaderSize;
        std::uint64_t span = size; // the bytes to the next chunk, before its padding
        const bool isFormat = wave64 ? isWave64Chunk(id, "fmt ") : std::memcmp(id, "fmt ", 4) == 0;
        const bool isData = wave64 ? isWave64Chunk(id, "data") : std::memcmp(id, "data", 4) == 0;
        if (header.container == WaveContainer::Rf64 && std::memcmp(id, "ds64", 4) == 0 && size >= 16) {
            unsigned char sizes[16];
            if (!reader.read(body, sizes, sizeof sizes))
                return std::nullopt;
            // The data size is the second 64-bit field. It only takes effect if this chunk comes
            // before the data chunk.
            ds64DataSize = reader.number(sizes + 8, 8);
            haveDs64 = true;
        } else if (isFormat && !haveFormat) {
            // An encoding that cannot be decoded rejects the whole file. Only the first format
            // chunk counts; later ones are skipped.
            if (!readFormat(reader, body, size, header))
                return std::nullopt;
            haveFormat = true;
        } else if (isData && !haveData) {
            std::uint64_t dataSize = size;
            // Here 0xFFFFFFFF says that the real size is in ds64. Without a ds64 chunk the next
            // branch takes it as open-ended.
            if (header.container == WaveContainer::Rf64 && size == 0xFFFFFFFFu && haveDs64)
                span = dataSize = ds64DataSize;
            else if (!wave64 && (size == 0 || size == 0xFFFFFFFFu)) {
                // This span always exceeds what is left after body, so the walk ends here and the
                // format chunk must already have been read.
                span = dataSize = std::uint64_t(fileSize); // a recording never finished: all that follows
            }
            header.dataOffset = body;
            // body is not past the end, since the chunk header was read in full, so the difference
            // cannot go negative.
            header.dataBytes =
                std::int64_t(std::min<std::uint64_t>(dataSize, std::uint64_t(fileSize - body)));
            haveData = true;
        } else if (!header.factCount && size >= 4 &&
                   (wave64 ? isWave64Chunk(id, "fact") : std::memcmp(id, "fact", 4) == 0)) {
            std::array<unsigned char, 4> count{};
            // The count is optional: a failed read leaves it empty and the walk continues. The
            // bytes are kept undecoded.
            if (reader.read(body, count.data(), count.size()))
                header.factCount = count;
        }
        // A size past the end of the file ends the walk, before a crafted one can wrap around.
        if (span > std::uint64_t(fileSize - body))
            break;
        std::uint64_t next = std::uint64_t(body) + span;
        // Wave64 aligns the next chunk to 8 bytes, so one ending at 82 is followed at 88; the
        // others pad an odd size by one byte, so a size of 5 advances 6.
        next = wave64 ? (next + 7) / 8 * 8 : next + (span & 1);
        if (next > std::uint64_t(fileSize))
            break;
        // Each round moves on by at least a chunk header, even when the size is zero.
        offset = std::int64_t(next);
    }
    // blockAlign may still be zero for PCM, and dataBytes may be zero too; maxFrames copes with
    // both.
    if (!haveFormat || !haveData || header.channels <= 0 || header.sampleRate <= 0)
        return std::nullopt;
    return header;
}

} // namespace chimlark
