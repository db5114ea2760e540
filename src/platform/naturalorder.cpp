// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "naturalorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace chimlark {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

//! The natural order in bytes: ASCII stays one byte, other code units take the
//! order-preserving multi-byte form of their value, and a run's length takes one byte below 255.
//! The key's tokens parse one way from the start, so comparing bytes compares the keys.
template <typename Out> void buildByteKey(const QString& name, Out&& out)
{
    const char16_t* text = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        const char16_t c = text[i];
        if (isAsciiDigit(c)) {
            qsizetype end = i;
            while (end < size && isAsciiDigit(text[end]))
                ++end;
            qsizetype start = i;
            while (start + 1 < end && text[start] == u'0')
                ++start;
            const auto length = unsigned(std::min<qsizetype>(end - start, 0xFE00));
            out(u'0');
            if (length < 0xFF) {
                out(length);
            } else {
                out(0xFF);
                out(length >> 8);
                out(length & 0xFF);
            }
            for (qsizetype k = start; k < end; ++k)
                out(text[k]);
            i = end;
            continue;
        }
        const char16_t folded =
            c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : QChar(c).toCaseFolded().unicode();
        if (folded < 0x80) {
            out(folded);
        } else if (folded < 0x800) {
            out(0xC0 | (folded >> 6));
            out(0x80 | (folded & 0x3F));
        } else {
            out(0xE0 | (folded >> 12));
            out(0x80 | ((folded >> 6) & 0x3F));
            out(0x80 | (folded & 0x3F));
        }
        ++i;
    }
}

struct SortEntry
{
    quint64 chunk;  //!< eight key bytes from the current depth on, big-endian, zero-padded
    quint32 offset; //!< of the key bytes after the chunk
    quint32 rest;   //!< key bytes after the chunk
    quint32 index;  //!< in the names
    quint8 held;    //!< real bytes in the chunk
};

struct ChunkLess
{
    bool operator()(const SortEntry& x, const SortEntry& y) const
    {
        // Equal padded chunks with fewer real bytes: the shorter key is a prefix of the longer.
        return x.chunk != y.chunk ? x.chunk < y.chunk : x.held < y.held;
    }
};

void loadChunk(SortEntry& entry, const unsigned char* keys)
{
    const quint32 held = std::min<quint32>(entry.rest, 8);
    quint64 chunk = 0;
    for (quint32 k = 0; k < 8; ++k)
        chunk = (chunk << 8) | (k < held ? keys[entry.offset + k] : 0);
    entry.chunk = chunk;
    entry.held = quint8(held);
    entry.offset += held;
    entry.rest -= held;
}

//! Below this many entries one thread sorts: starting threads costs more than it saves.
constexpr std::ptrdiff_t parallelThreshold = 20000;

template <typename Iterator, typename Less> void sortRange(Iterator first, Iterator last, Less less)
{
    const std::ptrdiff_t count = last - first;
    if (count < parallelThreshold) {
        std::sort(first, last, less);
        return;
    }
    static const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned parts = std::min(hardware, 8u);
    if (parts == 1) {
        std::sort(first, last, less);
        return;
    }
    // Each thread sorts one slice, then neighbouring slices are merged pairwise.
    std::vector<Iterator> bounds(parts + 1);
    for (unsigned p = 0; p <= parts; ++p)
        bounds[p] = first + count * std::ptrdiff_t(p) / std::ptrdiff_t(parts);
    {
        std::vector<std::jthread> workers;
        for (unsigned p = 0; p < parts; ++p)
            workers.emplace_back([&, p] { std::sort(bounds[p], bounds[p + 1], less); });
    }
    for (unsigned width = 1; width < parts; width *= 2) {
        std::vector<std::jthread> workers;
        for (unsigned p = 0; p + width < parts; p += 2 * width) {
            const Iterator middle = bounds[p + width];
            const Iterator end = bounds[std::min(p + 2 * width, parts)];
            workers.emplace_back([=, begin = bounds[p]] { std::inplace_merge(begin, middle, end, less); });
        }
    }
}

//! Sorts by eight key bytes at a time: entries tied on one chunk are sorted by the next, so that
//! names sharing long beginnings cost integer comparisons, not byte-by-byte ones.
void sortByChunks(std::vector<SortEntry>::iterator first, std::vector<SortEntry>::iterator last,
                  const unsigned char* keys, const QStringList& names)
{
    sortRange(first, last, ChunkLess{});
    for (auto run = first; run != last;) {
        auto end = run + 1;
        while (end != last && end->chunk == run->chunk && end->held == run->held)
            ++end;
        if (end - run > 1) {
            if (run->held < 8) {
                // Whole keys equal: the names' exact text decides, so the order is total.
                std::sort(run, end, [&](const SortEntry& x, const SortEntry& y) {
                    return names.at(x.index) < names.at(y.index);
                });
            } else {
                for (auto it = run; it != end; ++it)
                    loadChunk(*it, keys);
                sortByChunks(run, end, keys, names);
            }
        }
        run = end;
    }
}

} // namespace

QByteArray naturalSortKey(const QString& name)
{
    QByteArray key;
    key.reserve(name.size() + 4);
    buildByteKey(name, [&key](unsigned value) { key.append(static_cast<char>(value)); });
    return key;
}

bool naturalLess(const QString& a, const QString& b)
{
    const QByteArray ka = naturalSortKey(a);
    const QByteArray kb = naturalSortKey(b);
    if (ka != kb)
        return ka < kb;
    return a < b;
}

void sortNatural(QStringList& names)
{
    const qsizetype count = names.size();
    if (count < 2)
        return;
    // A digit becomes three bytes at most (marker, length, digit), any other code unit three.
    size_t capacity = 0;
    for (const QString& name : std::as_const(names))
        capacity += 3 * size_t(name.size());
    const auto keys = std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(capacity, 1));
    std::vector<SortEntry> entries(static_cast<size_t>(count));
    unsigned char* out = keys.get();
    for (qsizetype i = 0; i < count; ++i) {
        const auto offset = quint32(out - keys.get());
        buildByteKey(names.at(i), [&out](unsigned value) { *out++ = static_cast<unsigned char>(value); });
        SortEntry& entry = entries[size_t(i)];
        entry.offset = offset;
        entry.rest = quint32(out - keys.get()) - offset;
        entry.index = quint32(i);
        loadChunk(entry, keys.get());
    }
    sortByChunks(entries.begin(), entries.end(), keys.get(), names);

    QStringList sorted;
    sorted.reserve(count);
    for (const SortEntry& entry : entries)
        sorted.append(std::move(names[entry.index]));
    names = std::move(sorted);
}

} // namespace chimlark
