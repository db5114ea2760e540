// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Writes the WAVE corpus the decoder's tests run over: each layout a decoder must read, damaged
// variants of each, and files in encodings that are never decoded. Everything is made here, from
// fixed seeds, so the corpus is the same on every machine.
//
// Usage: chimlark-wavecorpus <output directory>
// Writes valid/, damaged/ and unsupported/ and a manifest.txt with one line per file:
//   valid <name> <frames> <channels> <sample rate>
//   damaged <name>
//   unsupported <name>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

//! A file being written, with the places of the fields its damaged variants change.
struct Wave
{
    std::string name;
    Bytes bytes;
    // Read by put() and patch() at each call, so it has to be set before the first number is
    // written.
    bool bigEndian = false;
    int sizeWidth = 4; //!< bytes of a chunk size: 8 in Wave64
    // The three figures below go into the manifest, not into the bytes. build() does not set them;
    // its callers do so afterwards.
    std::int64_t frames = 0;
    int channels = 0;
    int sampleRate = 0;

    // The first entry is 0 for a built file, and damaged() cuts the file at each entry.
    std::vector<std::size_t> fields; //!< where each header field starts
    // After the RIFF size come the listed chunks in order. The size of a ds64 chunk is not
    // recorded, so back() is the size of the last chunk given to build().
    std::vector<std::size_t> sizes;  //!< where each chunk size is (the RIFF size first)
    std::size_t formatAt = 0;        //!< the fmt chunk's body
    std::size_t dataAt = 0;          //!< the data chunk's body

    // Appends the low width bytes of value in the file's byte order. Negative numbers arrive as
    // two's complement and keep their low bytes. Samples pass field = false, or damaged() would
    // make a cut file for each of them.
    void put(std::uint64_t value, int width, bool field = true)
    {
        if (field)
            fields.push_back(bytes.size());
        for (int i = 0; i < width; ++i) {
            // For 0x1234 in two bytes the big-endian shifts are 8 then 0, giving 12 34;
            // little-endian takes 0 then 8, giving 34 12.
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes.push_back((unsigned char)(value >> shift));
        }
    }
    void put16(std::uint64_t value) { put(value, 2); }
    void put32(std::uint64_t value) { put(value, 4); }
    // Text and raw bytes are copied as they stand, whatever the byte order, and count as one field
    // however long they are.
    void putRaw(const std::string& text)
    {
        fields.push_back(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void putRaw(const Bytes& raw)
    {
        fields.push_back(bytes.size());
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }

    // Overwrites in place and never lengthens the file: bytes that would fall past the end are
    // dropped. Nothing is added to fields or sizes.
    void patch(std::size_t at, std::uint64_t value, int width)
    {
        for (int i = 0; i < width && at + std::size_t(i) < bytes.size(); ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes[at + std::size_t(i)] = (unsigned char)(value >> shift);
        }
    }
};

// Riff and Rifx differ in byte order alone. Rf64 moves the real file and data sizes into a ds64
// chunk, and Wave64 uses 16-byte ids with 8-byte sizes.
enum class Container
{
    Riff,
    Rifx,
    Rf64,
    Wave64
};

// The whole 16-byte id that opens a Wave64 file; the other ids are made from four letters and the
// suffix below.
const std::array<unsigned char, 16> wave64Riff = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                                  0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const std::array<unsigned char, 12> wave64Suffix = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                                    0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// Follows a two-byte format tag to make the 16-byte sub-format id of an extensible fmt chunk.
const std::array<unsigned char, 14> extensibleSuffix = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A chunk without its size or padding, which build() adds. The body must already be in the file's
// byte order, because it is copied unchanged. Outside Wave64 the id is written as given, so it
// must have exactly four characters.
struct Chunk
{
    std::string id;
    Bytes body;
};

//! A fmt chunk's body (in the file's byte order).
struct Format
{
    int tag = 1;
    int channels = 1;
    int sampleRate = 44100;
    // Not derived from the other fields: whoever changes channels or bits must set it too. The
    // defaults agree, one channel of 2 bytes.
    int blockAlign = 2;
    int bits = 16;
    Bytes extra; //!< after cbSize; cbSize written when present or when extensible/ADPCM
    bool withExtraSize = false;
};

//! Writes the container with its chunks in the given order; fmt and data are named "fmt " and
//! "data" in the list, their bodies made by the caller.
Wave build(std::string name, Container container, const std::vector<Chunk>& chunks)
{
    Wave wave;
    wave.name = std::move(name);
    wave.bigEndian = container == Container::Rifx;
    const bool w64 = container == Container::Wave64;
    wave.sizeWidth = w64 ? 8 : 4;
    // An Rf64 file states the data size in ds64, ahead of the chunks, so it has to be found before
    // anything is written. It stays 0 without a data chunk.
    std::uint64_t dataSize = 0;
    for (const Chunk& chunk : chunks)
        if (chunk.id == "data")
            dataSize = chunk.body.size();

    if (w64) {
        wave.putRaw(Bytes(wave64Riff.begin(), wave64Riff.end()));
        // Taken after the id and before the size, so this is the offset that the final patch and
        // the damaged variants overwrite.
        wave.sizes.push_back(wave.bytes.size());
        wave.put(0, 8); // patched below
        Bytes id = {'w', 'a', 'v', 'e'};
        id.insert(id.end(), wave64Suffix.begin(), wave64Suffix.end());
        wave.putRaw(id);
    } else {
        wave.putRaw(container == Container::Riff ? "RIFF" : container == Container::Rifx ? "RIFX" : "RF64");
        wave.sizes.push_back(wave.bytes.size());
        // All ones tells an Rf64 reader to look in ds64 instead; in the other two containers the 0
        // is replaced at the end.
        wave.put32(container == Container::Rf64 ? 0xFFFFFFFFu : 0);
        wave.putRaw("WAVE");
    }
    std::size_t ds64At = 0;
    if (container == Container::Rf64) {
        wave.putRaw("ds64");
        // The body is 8 + 8 + 8 + 4 = 28 bytes: file size, data size, sample count and table
        // length. The last two stay 0, and the first is patched once the length is known.
        wave.put32(28);
        ds64At = wave.bytes.size();
        wave.put(0, 8);
        wave.put(dataSize, 8);
        wave.put(0, 8);
        wave.put32(0);
    }
    for (const Chunk& chunk : chunks) {
        if (w64) {
            Bytes id(chunk.id.begin(), chunk.id.end());
            // A Wave64 id is exactly 16 bytes, so the letters are brought to four before the
            // 12-byte suffix is added.
            id.resize(4, ' ');
            id.insert(id.end(), wave64Suffix.begin(), wave64Suffix.end());
            wave.putRaw(id);
            wave.sizes.push_back(wave.bytes.size());
            // Wave64 sizes include their own 16-byte id and 8-byte size field: a 13-byte body is
            // stored as 37.
            wave.put(chunk.body.size() + 24, 8);
        } else {
            wave.putRaw(chunk.id);
            wave.sizes.push_back(wave.bytes.size());
            // In Rf64 just the data chunk hands its size over to ds64; its other chunks keep their
            // real 32-bit sizes.
            wave.put32(container == Container::Rf64 && chunk.id == "data" ? 0xFFFFFFFFu : chunk.body.size());
        }
        // Both offsets are taken between the chunk header and the body, as the damaged variants
        // count from the start of the body.
        if (chunk.id == "fmt ")
            wave.formatAt = wave.bytes.size();
        if (chunk.id == "data")
            wave.dataAt = wave.bytes.size();
        // The body's own fields count as header fields except the samples.
        if (chunk.id == "data")
            wave.bytes.insert(wave.bytes.end(), chunk.body.begin(), chunk.body.end());
        else
            wave.putRaw(chunk.body);
        // Padding is not counted in the chunk size. Wave64 aligns to 8, and its 24-byte header is
        // already a multiple, so only the body matters: 13 bytes need 3 more, 16 need none through
        // the outer % 8. The others add one byte to an odd body.
        const std::size_t pad = w64 ? (8 - chunk.body.size() % 8) % 8 : chunk.body.size() % 2;
        wave.bytes.insert(wave.bytes.end(), pad, 0);
    }
    // Known only now that the chunks and padding are in place. Wave64 stores the length of the
    // whole file; the RIFF kinds leave out the 8 bytes of id and size, and Rf64 puts that figure
    // in ds64.
    const std::uint64_t total = wave.bytes.size();
    if (w64)
        wave.patch(wave.sizes.front(), total, 8);
    else if (container == Container::Rf64)
        wave.patch(ds64At, total - 8, 8);
    else
        wave.patch(wave.sizes.front(), total - 8, 4);
    return wave;
}

// Uses a Wave merely as a byte writer: its bytes are returned and its field offsets dropped, so
// build() records the body as a single field.
Bytes formatBody(const Format& format, bool bigEndian)
{
    Wave body;
    body.bigEndian = bigEndian;
    const int bytesPerSample = (format.bits + 7) / 8;
    body.put16(std::uint64_t(format.tag));
    body.put16(std::uint64_t(format.channels));
    body.put32(std::uint64_t(format.sampleRate));
    // The product is taken in 64 bits before put32 keeps the low half, and max() keeps the divisor
    // from reaching 0 when the block align is under 4.
    body.put32(std::uint64_t(format.sampleRate) * std::uint64_t(format.blockAlign) /
               std::uint64_t(format.tag == 0x11 || format.tag == 2 ? std::max(1, format.blockAlign / 4) : 1));
    body.put16(std::uint64_t(format.blockAlign));
    body.put16(std::uint64_t(format.bits));
    (void)bytesPerSample;
    // A plain body ends here at 16 bytes. With the size field it is 18 plus the extra: 20 for IMA
    // ADPCM, 40 for extensible.
    if (format.withExtraSize || !format.extra.empty()) {
        body.put16(format.extra.size());
        body.bytes.insert(body.bytes.end(), format.extra.begin(), format.extra.end());
    }
    return body.bytes;
}

// Makes 2 + 4 + 2 + 14 = 22 bytes, always little-endian since no byte order is passed in. The
// callers use it in Riff files.
Bytes extensibleExtra(int validBits, int subformatTag, int channels)
{
    Wave extra;
    extra.put16(std::uint64_t(validBits));
    // The speaker mask has one bit per channel: 3 sets two bits, 0x3F sets six. Other channel
    // counts get 0, which assigns no speakers.
    extra.put32(channels == 2 ? 3u : channels == 6 ? 0x3Fu : 0u);
    extra.put16(std::uint64_t(subformatTag));
    extra.bytes.insert(extra.bytes.end(), extensibleSuffix.begin(), extensibleSuffix.end());
    return extra.bytes;
}

// Each channel is 110 Hz above the one before (440, 550, 660), so swapped channels show up as
// different samples. The peak is 0.5, far from clipping.
double tone(std::int64_t frame, int channel, int sampleRate)
{
    return 0.5 * std::sin(2 * M_PI * (440.0 + 110.0 * channel) * double(frame) / sampleRate);
}

//! Samples of a tone as PCM or float of the given width.
Bytes pcmSamples(int bits, bool isFloat, int channels, int sampleRate, std::int64_t frames, bool bigEndian)
{
    Wave data;
    data.bigEndian = bigEndian;
    const int width = (bits + 7) / 8;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            const double value = tone(frame, channel, sampleRate);
            // The float's bit pattern is copied into an integer so that put() can order its bytes
            // for either endianness.
            if (isFloat && bits == 32) {
                const float sample = float(value);
                std::uint32_t raw = 0;
                std::memcpy(&raw, &sample, 4);
                data.put(raw, 4, false);
            } else if (isFloat) {
                // Any float width other than 32 is written as an 8-byte double, so 64 is the one
                // other value of bits that fits the block align.
                std::uint64_t raw = 0;
                std::memcpy(&raw, &value, 8);
                data.put(raw, 8, false);
            } else if (bits == 8) {
                // 8-bit WAVE samples are unsigned around 128: silence is 128, and the half-scale
                // tone stays between 64 and 192.
                data.put(std::uint64_t(std::lround(value * 127) + 128), 1, false);
            } else {
                // The largest positive value of the width, 32767 for 16 bits or 8388607 for 24. A
                // negative sample becomes two's complement and put() keeps its low bytes, so -1 in
                // 24 bits is FF FF FF.
                const double scale = std::ldexp(1.0, bits - 1) - 1;
                data.put(std::uint64_t(std::llround(value * scale)), width, false);
            }
        }
    }
    return data.bytes;
}

// Takes one draw per byte and masks it, without a standard distribution, whose results may differ
// between libraries. The generator is the caller's and moves on by size draws.
Bytes randomBytes(std::mt19937& random, std::size_t size)
{
    Bytes bytes(size);
    for (unsigned char& byte : bytes)
        byte = (unsigned char)(random() & 0xFF);
    return bytes;
}

struct Corpus
{
    std::vector<Wave> valid;
    std::vector<Wave> unsupported;
};

// Puts the chunks in the order before, fmt, data, after, with a fact chunk behind fmt for plain
// float. With dataFirst, data comes ahead of fmt and there is no fact chunk.
Wave pcmWave(const std::string& name, Container container, int bits, bool isFloat, int channels,
             int sampleRate, std::int64_t frames, bool extensible = false,
             const std::vector<Chunk>& before = {}, const std::vector<Chunk>& after = {},
             bool dataFirst = false)
{
    const bool bigEndian = container == Container::Rifx;
    Format format;
    // An extensible file carries 0xFFFE here and moves the real tag, 3 for float or 1 for PCM,
    // into the sub-format id.
    format.tag = extensible ? 0xFFFE : isFloat ? 3 : 1;
    format.channels = channels;
    format.sampleRate = sampleRate;
    format.bits = bits;
    // Three channels of 24 bits make a frame of 9 bytes.
    format.blockAlign = channels * ((bits + 7) / 8);
    if (extensible)
        format.extra = extensibleExtra(bits, isFloat ? 3 : 1, channels);
    std::vector<Chunk> chunks = before;
    Chunk fmt{"fmt ", formatBody(format, bigEndian)};
    Chunk data{"data", pcmSamples(bits, isFloat, channels, sampleRate, frames, bigEndian)};
    if (dataFirst) {
        chunks.push_back(data);
        chunks.push_back(fmt);
    } else {
        if (isFloat && !extensible) {
            // The fact chunk holds the number of frames, not of single samples, in little-endian
            // order.
            Wave fact;
            fact.put32(std::uint64_t(frames));
            chunks.push_back(fmt);
            chunks.push_back({"fact", fact.bytes});
        } else {
            chunks.push_back(fmt);
        }
        chunks.push_back(data);
    }
    chunks.insert(chunks.end(), after.begin(), after.end());
    Wave wave = build(name, container, chunks);
    wave.frames = frames;
    wave.channels = channels;
    wave.sampleRate = sampleRate;
    return wave;
}

// One channel at one byte a sample, so frames is also the data size. Any byte is a valid A-law or
// mu-law code, which lets random data serve as sound.
Wave lawWave(const std::string& name, int tag, int sampleRate, std::int64_t frames, std::mt19937& random)
{
    Format format;
    format.tag = tag;
    format.sampleRate = sampleRate;
    format.bits = 8;
    format.blockAlign = 1;
    // Writes an extra size of 0, making the fmt body 18 bytes though nothing follows.
    format.withExtraSize = true;
    Wave fact;
    fact.put32(std::uint64_t(frames));
    Wave wave = build(name, Container::Riff,
                      {{"fmt ", formatBody(format, false)},
                       {"fact", fact.bytes},
                       {"data", randomBytes(random, std::size_t(frames))}});
    wave.frames = frames;
    wave.channels = 1;
    wave.sampleRate = sampleRate;
    return wave;
}

//! IMA ADPCM: each block a header per channel (predictor, step index, reserved) and random codes.
Wave imaWave(const std::string& name, Container container, int channels, int blocks, std::mt19937& random)
{
    const int blockAlign = 256 * channels;
    // Each channel spends 4 bytes of the block on its header, and the rest holds 4-bit codes. Mono
    // gives (256 - 4) * 8 / 4 + 1 = 505, the 1 being the predictor, itself a sample; stereo gives
    // 505 too.
    const int samplesPerBlock = (blockAlign - 4 * channels) * 8 / (4 * channels) + 1;
    Format format;
    format.tag = 0x11;
    format.channels = channels;
    format.sampleRate = 22050;
    format.bits = 4;
    format.blockAlign = blockAlign;
    Wave extra;
    extra.put16(std::uint64_t(samplesPerBlock));
    format.extra = extra.bytes;
    Bytes data;
    for (int block = 0; block < blocks; ++block) {
        for (int channel = 0; channel < channels; ++channel) {
            // Lies between -1000 and 999, and is stored low byte first by the two lines below.
            const int predictor = int(random() % 2000) - 1000;
            data.push_back((unsigned char)(predictor & 0xFF));
            data.push_back((unsigned char)((predictor >> 8) & 0xFF));
            // The IMA step table has 89 entries, so the index must stay within 0 to 88.
            data.push_back((unsigned char)(random() % 89));
            data.push_back(0);
        }
        const Bytes codes = randomBytes(random, std::size_t(blockAlign - 4 * channels));
        data.insert(data.end(), codes.begin(), codes.end());
    }
    Wave fact;
    // Three blocks give 3 * 505 = 1515 frames, the figure also set for the manifest below.
    fact.put32(std::uint64_t(blocks) * std::uint64_t(samplesPerBlock));
    Wave wave =
        build(name, container, {{"fmt ", formatBody(format, false)}, {"fact", fact.bytes}, {"data", data}});
    wave.frames = std::int64_t(blocks) * samplesPerBlock;
    wave.channels = channels;
    wave.sampleRate = format.sampleRate;
    return wave;
}

//! MS ADPCM with the seven standard coefficient pairs; each block a header per channel (predictor,
//! delta, two samples) and random codes.
Wave msAdpcmWave(const std::string& name, int channels, int blocks, std::mt19937& random)
{
    const int blockAlign = 256 * channels;
    // The header takes 7 bytes per channel (1 + 2 + 2 * 2) and already holds two samples. Mono
    // gives (256 - 7) * 2 + 2 = 500, and stereo the same.
    const int samplesPerBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
    Format format;
    format.tag = 2;
    format.channels = channels;
    format.sampleRate = 22050;
    format.bits = 4;
    format.blockAlign = blockAlign;
    Wave extra;
    extra.put16(std::uint64_t(samplesPerBlock));
    // The number of coefficient pairs that follow; the predictor drawn for each block below has to
    // stay under it.
    extra.put16(7);
    // Negative coefficients are stored as 16-bit two's complement: -256 becomes 0xFF00, written 00
    // FF.
    for (const auto& [first, second] : std::vector<std::pair<int, int>>{
             {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}) {
        extra.put16(std::uint64_t(std::uint16_t(first)));
        extra.put16(std::uint64_t(std::uint16_t(second)));
    }
    format.extra = extra.bytes;
    Bytes data;
    for (int block = 0; block < blocks; ++block) {
        // The header is grouped by field, not by channel: the predictors of all channels, then
        // their deltas, then one sample per channel, twice. Reordering these loops would change
        // what a stereo decoder reads.
        Wave head;
        for (int channel = 0; channel < channels; ++channel)
            head.put(random() % 7, 1, false);
        // Runs from 16 to 527; 16 is the smallest step MS ADPCM works with.
        for (int channel = 0; channel < channels; ++channel)
            head.put(16 + random() % 512, 2, false);
        for (int sample = 0; sample < 2; ++sample)
            for (int channel = 0; channel < channels; ++channel)
                head.put(std::uint16_t(int(random() % 2000) - 1000), 2, false);
        data.insert(data.end(), head.bytes.begin(), head.bytes.end());
        const Bytes codes = randomBytes(random, std::size_t(blockAlign - 7 * channels));
        data.insert(data.end(), codes.begin(), codes.end());
    }
    Wave fact;
    fact.put32(std::uint64_t(blocks) * std::uint64_t(samplesPerBlock));
    Wave wave = build(name, Container::Riff,
                      {{"fmt ", formatBody(format, false)}, {"fact", fact.bytes}, {"data", data}});
    wave.frames = std::int64_t(blocks) * samplesPerBlock;
    wave.channels = channels;
    wave.sampleRate = format.sampleRate;
    return wave;
}

// The body is an INFO list with one INAM entry. The entry's size is little-endian and includes the
// closing zero: "odd" gives 4, and a body of 8 + 4 + 4 = 16 bytes.
Chunk listChunk(const std::string& text)
{
    Chunk chunk{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M'}};
    const std::uint32_t size = std::uint32_t(text.size() + 1);
    for (int i = 0; i < 4; ++i)
        chunk.body.push_back((unsigned char)(size >> (8 * i)));
    chunk.body.insert(chunk.body.end(), text.begin(), text.end());
    chunk.body.push_back(0);
    return chunk;
}

Corpus layouts()
{
    // One generator feeds all the random data below in turn, so adding, moving or resizing an
    // entry that draws from it changes the files after it. The pcmWave entries draw nothing.
    std::mt19937 random(20240611);
    Corpus corpus;
    auto& v = corpus.valid;
    // 801 one-byte frames make an odd data chunk, so a padding byte follows that must not be read
    // as a sample.
    v.push_back(pcmWave("pcm8-mono-odd.wav", Container::Riff, 8, false, 1, 8000, 801));
    v.push_back(pcmWave("pcm16-stereo.wav", Container::Riff, 16, false, 2, 44100, 2205));
    v.push_back(pcmWave("pcm24-mono.wav", Container::Riff, 24, false, 1, 48000, 2400));
    // 1201 frames of 9 bytes are 10809, again odd.
    v.push_back(pcmWave("pcm24-3ch-odd.wav", Container::Riff, 24, false, 3, 48000, 1201));
    v.push_back(pcmWave("pcm32-stereo.wav", Container::Riff, 32, false, 2, 96000, 4800));
    v.push_back(pcmWave("float32-stereo.wav", Container::Riff, 32, true, 2, 44100, 2205));
    v.push_back(pcmWave("float64-mono.wav", Container::Riff, 64, true, 1, 44100, 2205));
    v.push_back(pcmWave("extensible-pcm24-stereo.wav", Container::Riff, 24, false, 2, 48000, 2400, true));
    v.push_back(pcmWave("extensible-float-6ch.wav", Container::Riff, 32, true, 6, 48000, 2400, true));
    v.push_back(lawWave("ulaw.wav", 7, 8000, 400, random));
    v.push_back(lawWave("alaw-odd.wav", 6, 8000, 401, random));
    v.push_back(imaWave("ima-mono.wav", Container::Riff, 1, 3, random));
    v.push_back(imaWave("ima-stereo.wav", Container::Riff, 2, 3, random));
    v.push_back(msAdpcmWave("msadpcm-mono.wav", 1, 3, random));
    v.push_back(msAdpcmWave("msadpcm-stereo.wav", 2, 3, random));
    v.push_back(pcmWave("rifx-pcm16.wav", Container::Rifx, 16, false, 1, 22050, 1103));
    v.push_back(pcmWave("rf64-pcm16.wav", Container::Rf64, 16, false, 2, 44100, 2205));
    v.push_back(pcmWave("rf64-float32.wav", Container::Rf64, 32, true, 1, 48000, 2400));
    v.push_back(pcmWave("wave64-pcm16.wav", Container::Wave64, 16, false, 2, 44100, 2205));
    // 2401 * 3 = 7203 bytes, which Wave64 fills up with 5 bytes of padding.
    v.push_back(pcmWave("wave64-pcm24-odd.wav", Container::Wave64, 24, false, 1, 48000, 2401));
    v.push_back(pcmWave("wave64-float32.wav", Container::Wave64, 32, true, 1, 48000, 2400));
    v.push_back(pcmWave("list-junk-before-fmt.wav", Container::Riff, 16, false, 1, 44100, 2205, false,
                        {listChunk("odd"), {"JUNK", Bytes(28, 0)}}));
    // The chunks after the samples oblige a reader to stop at the data size instead of reading on
    // to the end of the file.
    v.push_back(pcmWave("list-after-data.wav", Container::Riff, 16, false, 2, 44100, 2205, false, {},
                        {listChunk("after the samples"), {"JUNK", Bytes(3, 0)}}));
    v.push_back(pcmWave("bext-and-odd-junk.wav", Container::Riff, 16, false, 1, 48000, 2401, false,
                        {{"bext", Bytes(602, 0)}, {"JUNK", Bytes(7, 0)}}));
    // A 13-byte body has a stored size of 37 and 3 bytes of padding; a reader that skips the
    // padding wrongly misses the fmt chunk.
    v.push_back(pcmWave("wave64-junk-before-fmt.wav", Container::Wave64, 16, false, 1, 44100, 2205, false,
                        {{"junk", Bytes(13, 0)}}));

    // Encodings that are never decoded: each must be refused.
    auto& u = corpus.unsupported;
    {
        // GSM 6.10 in Wave64, its data chunk claiming four gigabytes: 21 billion frames in 220 bytes.
        Format gsm;
        gsm.tag = 0x31;
        gsm.sampleRate = 8000;
        gsm.blockAlign = 65;
        gsm.bits = 0;
        Wave extra;
        extra.put16(320);
        gsm.extra = extra.bytes;
        // The headers take 40 + 24 + 20 + 4 + 24 = 112 bytes, with 4 of them padding after the fmt
        // body, which leaves 108 for the data.
        Wave wave =
            build("gsm610-wave64.wav", Container::Wave64,
                  {{"fmt ", formatBody(gsm, false)}, {"data", randomBytes(random, 220 - 40 - 24 - 24 - 24)}});
        // back() is the data chunk, the last one given to build(). The 24 is the chunk header that
        // Wave64 sizes include.
        wave.patch(wave.sizes.back(), 0x100000108ull + 24, 8);
        // build() padded the 108 data bytes to 112, so this takes the last 4 bytes off again.
        wave.bytes.resize(220);
        u.push_back(wave);
    }
    // Holds the generator by reference, so each call moves it on by 2000 bytes. The fact chunk
    // says 4000 frames whatever the encoding.
    const auto tagged = [&](const std::string& name, int tag, int bits, int blockAlign, Bytes extra) {
        Format format;
        format.tag = tag;
        format.sampleRate = 8000;
        format.bits = bits;
        format.blockAlign = blockAlign;
        format.extra = std::move(extra);
        format.withExtraSize = true;
        Wave fact;
        fact.put32(4000);
        return build(
            name, Container::Riff,
            {{"fmt ", formatBody(format, false)}, {"fact", fact.bytes}, {"data", randomBytes(random, 2000)}});
    };
    u.push_back(tagged("nms-adpcm.wav", 0x38, 4, 82, {}));
    // The two extra bytes are 320 in little-endian order, the same samples per block as in the
    // Wave64 file above.
    u.push_back(tagged("gsm610.wav", 0x31, 0, 65, {0x40, 0x01}));
    u.push_back(tagged("g721.wav", 0x40, 4, 1, {}));
    u.push_back(tagged("mpeg-layer3.wav", 0x55, 0, 1, Bytes(12, 0)));
    u.push_back(tagged("unknown-tag.wav", 0x4321, 16, 2, {}));
    {
        Format format;
        format.tag = 0xFFFE;
        format.sampleRate = 8000;
        format.bits = 16;
        format.blockAlign = 2;
        format.extra = extensibleExtra(16, 1, 1);
        // Index 8 is the first byte after the valid bits (2), mask (4) and tag (2). The tag still
        // says PCM, so a reader that checks nothing else would accept the file.
        format.extra[8] ^= 0xFF; // not the standard sub-format GUID
        u.push_back(build("extensible-unknown-guid.wav", Container::Riff,
                          {{"fmt ", formatBody(format, false)}, {"data", Bytes(2000, 0)}}));
    }
    {
        Wave flac;
        flac.name = "flac-named.wav";
        flac.putRaw("fLaC");
        // The last byte, 0x22, is the length 34 of the block that the first random bytes stand
        // for.
        flac.bytes.insert(flac.bytes.end(), {0x80, 0x00, 0x00, 0x22});
        const Bytes info = randomBytes(random, 34 + 400);
        flac.bytes.insert(flac.bytes.end(), info.begin(), info.end());
        u.push_back(flac);
        Wave ogg;
        ogg.name = "ogg-named.wav";
        ogg.putRaw("OggS");
        const Bytes page = randomBytes(random, 400);
        ogg.bytes.insert(ogg.bytes.end(), page.begin(), page.end());
        u.push_back(ogg);
        // Rifx because AIFF is big-endian as well. The two copies replace the outer id at 0 and
        // the form type at 8, while the size between them stays.
        Wave aiff = pcmWave("aiff-named.wav", Container::Rifx, 16, false, 1, 8000, 100);
        std::memcpy(aiff.bytes.data(), "FORM", 4);
        std::memcpy(aiff.bytes.data() + 8, "AIFF", 4);
        u.push_back(aiff);
    }
    return corpus;
}

//! The damaged variants of one file: cut at every header field, sizes overstated and understated,
//! impossible figures, chunk sizes that point back, and seeded random bytes in the header.
std::vector<Wave> damaged(const Wave& good, unsigned seed)
{
    std::vector<Wave> out;
    // Drops the four characters of ".wav", so the name must end in it.
    const std::string stem = good.name.substr(0, good.name.size() - 4);
    // Each variant starts from a fresh copy of the good file, so damage never adds up and the
    // offsets in good fit the copy until bytes are inserted.
    const auto variant = [&](const std::string& what) {
        Wave wave = good;
        wave.name = stem + "-" + what + ".wav";
        return wave;
    };
    for (const std::size_t at : good.fields) {
        Wave wave = variant("cut" + std::to_string(at));
        // Keeps the bytes before the field, so the variant for offset 0 is an empty file.
        wave.bytes.resize(at);
        out.push_back(wave);
    }
    {
        Wave wave = variant("cut-in-data");
        // Keeps half of what follows the header plus one byte: 8820 bytes of 16-bit stereo become
        // 4411, which ends inside a frame.
        wave.bytes.resize(good.dataAt + (good.bytes.size() - good.dataAt) / 2 + 1);
        out.push_back(wave);
    }
    // The 64-bit figure is still positive when read as signed. The 32-bit one is -16 when signed,
    // and wraps to 0 when 16 is added.
    const std::uint64_t huge = good.sizeWidth == 8 ? 0x7FFFFFFFFFFFFFF0ull : 0xFFFFFFF0ull;
    for (std::size_t i = 0; i < good.sizes.size(); ++i) {
        const std::size_t at = good.sizes[i];
        const std::string place = "size" + std::to_string(i);
        for (const auto& [what, value] : std::vector<std::pair<std::string, std::uint64_t>>{
                 {"-huge", huge}, {"-zero", 0}, {"-one", 1}, {"-small", 12}, {"-double", 0}}) {
            Wave wave = variant(place + what);
            std::uint64_t size = value;
            // The 0 in the list is replaced by twice the bytes left from the size field on. With
            // the field at 40 in a file of 8864 bytes that is 17648.
            if (what == "-double")
                size = (good.bytes.size() - at) * 2;
            wave.patch(at, size, good.sizeWidth);
            out.push_back(wave);
        }
        // A size that brings the walk back to this chunk: 32-bit wrap-around, or 0 in Wave64,
        // whose sizes count their own header.
        Wave loop = variant(place + "-loop");
        // 0xFFFFFFF8 is -8 in 32 bits and cancels the 8-byte chunk header.
        loop.patch(at, good.sizeWidth == 8 ? 0 : 0xFFFFFFF8u, good.sizeWidth);
        out.push_back(loop);
    }
    if (good.formatAt != 0) {
        // Offsets count from the start of the fmt body: channels at 2, rate at 4, block align at
        // 12, bits at 14, extra size at 16. patch() keeps to the byte order of the file.
        const auto field = [&](const std::string& what, std::size_t offset, std::uint64_t value, int width) {
            Wave wave = variant(what);
            wave.patch(good.formatAt + offset, value, width);
            out.push_back(wave);
        };
        field("no-channels", 2, 0, 2);
        field("many-channels", 2, 65535, 2);
        field("rate-zero", 4, 0, 4);
        field("rate-2ghz", 4, 2000000000, 4);
        field("rate-max", 4, 0xFFFFFFFFu, 4);
        field("block-align-zero", 12, 0, 2);
        field("block-align-huge", 12, 65535, 2);
        field("bits-zero", 14, 0, 2);
        field("bits-huge", 14, 65535, 2);
        // In a 16-byte fmt body this and the next variant land on the id of the chunk that
        // follows.
        field("extra-size-huge", 16, 65535, 2);
        field("samples-per-block-huge", 18, 65535, 2);
    }
    if (good.sizeWidth == 4 && good.dataAt >= 8) {
        // A list whose entry, of a kind libsndfile does not know, claims nearly 4 GB, before the
        // data and after it.
        Wave list;
        list.bigEndian = good.bigEndian;
        list.putRaw("LIST");
        // INFO, the entry's id, its size and 8 letters are 4 + 4 + 4 + 8 = 20 bytes, an even
        // number that needs no padding.
        list.put32(20);
        list.putRaw("INFOIXYZ");
        // Rounded up to even this is 0xFFFFFFF8, and with the entry's 8-byte header it comes to
        // 2^32, which is 0 in 32-bit arithmetic.
        list.put32(0xFFFFFFF7u);
        list.putRaw(std::string(8, 'x'));
        Wave before = variant("list-entry-huge-before-data");
        // The data chunk's id starts 8 bytes before its body. The RIFF size is left as it was, and
        // from here on the copied offsets no longer fit this variant.
        before.bytes.insert(before.bytes.begin() + std::ptrdiff_t(good.dataAt - 8), list.bytes.begin(),
                            list.bytes.end());
        out.push_back(before);
        Wave after = variant("list-entry-huge-after-data");
        // RIFF chunks start at even offsets, so an odd file gets its padding byte first.
        if (after.bytes.size() % 2 != 0)
            after.bytes.push_back(0);
        after.bytes.insert(after.bytes.end(), list.bytes.begin(), list.bytes.end());
        out.push_back(after);
    }
    // A generator of its own for each file, so the noise depends on the seed and not on how many
    // variants came before.
    std::mt19937 random(seed);
    // Noise stays ahead of the samples, where it reaches the parser; 12 covers the outer header
    // when no data offset is known.
    const std::size_t headerEnd = std::max<std::size_t>(good.dataAt, 12);
    for (int i = 0; i < 8; ++i) {
        Wave wave = variant("noise" + std::to_string(i));
        // Between 1 and 8 bytes are overwritten, and the same place may be hit twice. Since C++17
        // the right side of an assignment is evaluated first, so the value is drawn before the
        // place on every compiler.
        const int flips = 1 + int(random() % 8);
        for (int flip = 0; flip < flips; ++flip)
            wave.bytes[random() % headerEnd] = (unsigned char)(random() & 0xFF);
        out.push_back(wave);
    }
    return out;
}

// If the file cannot be opened, the stream is already in a failed state, the write does nothing
// and the result is false.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::error_code error;
    // Deletes the given directory with all it holds, so that no file from an earlier run stays
    // beside the new manifest. Errors are ignored, as the directory may not exist yet.
    std::filesystem::remove_all(root, error);
    for (const char* folder : {"valid", "damaged", "unsupported"})
        std::filesystem::create_directories(root / folder);
    const Corpus corpus = layouts();
    std::string manifest;
    bool ok = true;
    unsigned seed = 1;
    for (const Wave& wave : corpus.valid) {
        // The write stands before && ok, so the remaining files are still written after one has
        // failed.
        ok = writeFile(root / "valid" / wave.name, wave.bytes) && ok;
        manifest += "valid " + wave.name + " " + std::to_string(wave.frames) + " " +
                    std::to_string(wave.channels) + " " + std::to_string(wave.sampleRate) + "\n";
        // The seed goes up by one per valid file: a layout added in the middle changes the noise
        // of those after it, one added at the end does not.
        for (const Wave& bad : damaged(wave, seed++)) {
            ok = writeFile(root / "damaged" / bad.name, bad.bytes) && ok;
            manifest += "damaged " + bad.name + "\n";
        }
    }
    for (const Wave& wave : corpus.unsupported) {
        ok = writeFile(root / "unsupported" / wave.name, wave.bytes) && ok;
        manifest += "unsupported " + wave.name + "\n";
    }
    // Written last, when its lines are complete. It lists a file even if writing that file failed,
    // so the exit status has to be checked too.
    ok = writeFile(root / "manifest.txt", Bytes(manifest.begin(), manifest.end())) && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the corpus in %s\n", argv[0], root.c_str());
        return 1;
    }
    return 0;
}
