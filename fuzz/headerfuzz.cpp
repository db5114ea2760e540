// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Reads the input's header as the file list's tooltip and the decoder do.
#include "core/waveheader.h"
#include "decoder/waveinfo.h"
#include "memoryfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    if (file.descriptor() < 0)
        return 0;
    if (const auto header = chimlark::readWaveHeader(file.descriptor(), std::int64_t(size))) {
        if (header->dataOffset + header->dataBytes > std::int64_t(size) || header->maxFrames() < 0 ||
            header->maxFrames() > 2 * std::int64_t(size) + 2)
            std::abort();
    }
    // Whatever the header claims, a format comes with the figures its words need.
    if (const auto format = chimlark::waveFormat(file.path());
        format && (format->sampleRate <= 0 || format->channels <= 0 || !(format->seconds >= 0)))
        std::abort();
    return 0;
}
