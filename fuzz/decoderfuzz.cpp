// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Opens the input as a sound file and decodes it to the end, as playback does.
#include "decoder/wavedecoder.h"
#include "memoryfile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    if (file.descriptor() < 0)
        return 0;
    chimlark::WaveDecoder decoder;
    if (!decoder.open(file.path()))
        return 0;
    // The decode budget: no file gives more frames than its bytes can hold (two a byte at most,
    // four-bit ADPCM), so an endless file is a fault, not a slow input.
    if (decoder.frames() > 2 * std::int64_t(size) + 2)
        std::abort();
    constexpr std::int64_t blockFrames = 2048;
    std::vector<float> block(std::size_t(blockFrames) * std::size_t(decoder.channels()));
    std::int64_t total = 0;
    while (const std::int64_t frames = decoder.read(block.data(), blockFrames)) {
        total += frames;
        if (total > decoder.frames())
            std::abort();
    }
    return 0;
}
