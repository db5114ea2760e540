// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/naturalorder.h"

#include "core/filenames.h"
#include "core/namelist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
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
template <typename Char, typename Out> void buildKey(const Char* text, qsizetype size, Out&& out)
{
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

template <typename Out> void buildByteKey(const QString& name, Out&& out)
{
    buildKey(reinterpret_cast<const char16_t*>(name.utf16()), name.size(), out);
}

//! The key of a name held in bytes, in a buffer of the caller's: the same key as of its text.
//! ASCII names (nearly all) are keyed from their bytes, without making any text.
class ByteKey
{
public:
    void build(const char* name, qsizetype size)
    {
        // A digit becomes three bytes at most (marker, length, digit), any other code unit three.
        m_key.resize(std::size_t(size) * 3 + 3);
        unsigned char* out = m_key.data();
        const auto put = [&out](unsigned value) { *out++ = static_cast<unsigned char>(value); };
        const auto* bytes = reinterpret_cast<const unsigned char*>(name);
        if (std::all_of(bytes, bytes + size, [](unsigned char b) { return b < 0x80; }))
            buildKey(bytes, size, put);
        else
            buildByteKey(decodeFileName(name, size), put);
        m_size = std::size_t(out - m_key.data());
    }
    const unsigned char* data() const { return m_key.data(); }
    std::size_t size() const { return m_size; }

private:
    std::vector<unsigned char> m_key;
    std::size_t m_size = 0;
};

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

//! Threads for pieces of one task that do not touch each other. A piece no thread can be had for
//! (a low limit on processes or memory) runs on the calling thread instead: the same result, only
//! slower, where the thread's exception would end the program. All have ended once this is gone.
class Workers
{
public:
    explicit Workers(std::size_t count) { m_threads.reserve(count); }

    template <typename F, typename... Args> void run(const F& f, const Args&... args)
    {
        try {
            m_threads.emplace_back(f, args...);
        } catch (const std::system_error&) {
            f(args...);
        }
    }

private:
    std::vector<std::jthread> m_threads;
};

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
        Workers workers(parts);
        for (unsigned p = 0; p < parts; ++p)
            workers.run([&, p] { std::sort(bounds[p], bounds[p + 1], less); });
    }
    for (unsigned width = 1; width < parts; width *= 2) {
        Workers workers(parts);
        for (unsigned p = 0; p + width < parts; p += 2 * width) {
            const Iterator middle = bounds[p + width];
            const Iterator end = bounds[std::min(p + 2 * width, parts)];
            workers.run([=, begin = bounds[p]] { std::inplace_merge(begin, middle, end, less); });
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

//! One name of a NameList being sorted: its offset in the arena and eight key bytes at the
//! current depth, computed again from the name at each depth instead of kept for all names.
struct NameEntry
{
    quint64 chunk;
    quint32 offset;
    quint32 held; //!< real bytes in the chunk
};

struct NameChunkLess
{
    bool operator()(const NameEntry& x, const NameEntry& y) const
    {
        return x.chunk != y.chunk ? x.chunk < y.chunk : x.held < y.held;
    }
};

void loadNameChunk(NameEntry& entry, const char* arena, std::size_t depth, ByteKey& key)
{
    const char* name = arena + entry.offset;
    key.build(name, qsizetype(std::strlen(name)));
    const std::size_t from = depth * 8;
    const std::size_t held = key.size() > from ? std::min<std::size_t>(key.size() - from, 8) : 0;
    quint64 chunk = 0;
    for (std::size_t k = 0; k < 8; ++k)
        chunk = (chunk << 8) | (k < held ? key.data()[from + k] : 0);
    entry.chunk = chunk;
    entry.held = quint32(held);
}

QString textAt(const char* arena, quint32 offset)
{
    const char* name = arena + offset;
    return decodeFileName(name, qsizetype(std::strlen(name)));
}

//! Runs f(from, to) over slices of [0, count), on several threads for a big count.
unsigned sliceCount(std::ptrdiff_t count)
{
    static const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return count < parallelThreshold ? 1u : std::min(hardware, 8u);
}

template <typename F> void inSlices(std::ptrdiff_t count, F f)
{
    const unsigned parts = sliceCount(count);
    if (parts == 1) {
        f(std::ptrdiff_t(0), count);
        return;
    }
    Workers workers(parts);
    for (unsigned p = 0; p < parts; ++p)
        workers.run(f, count * p / parts, count * (p + 1) / parts);
}

//! Marks in NameEntry::held, between the sort of one depth and the next: an entry of a run tied on
//! its whole chunk, and the first of such a run.
constexpr quint32 InTiedRun = 1u << 30;
constexpr quint32 StartsTiedRun = 1u << 31;

void sortNamesByChunks(NameEntry* first, NameEntry* last, const char* arena, std::size_t depth)
{
    sortRange(first, last, NameChunkLess{});
    bool tied = false;
    for (NameEntry* run = first; run != last;) {
        NameEntry* end = run + 1;
        while (end != last && end->chunk == run->chunk && end->held == run->held)
            ++end;
        if (end - run > 1) {
            if (run->held < 8) {
                // Whole keys equal: the names' exact text decides, so the order is total.
                std::sort(run, end, [&](const NameEntry& x, const NameEntry& y) {
                    return textAt(arena, x.offset) < textAt(arena, y.offset);
                });
            } else {
                for (NameEntry* it = run; it != end; ++it)
                    it->held = InTiedRun;
                run->held |= StartsTiedRun;
                tied = true;
            }
        }
        run = end;
    }
    if (!tied)
        return;
    // Each next chunk is read from a name far from the last one read: a big list's are read on
    // several threads.
    inSlices(last - first, [=](std::ptrdiff_t from, std::ptrdiff_t to) {
        ByteKey key;
        // The names lie in the order they were read, not in this one: each would wait on memory
        // alone, so the names a few entries on are asked for meanwhile.
        constexpr std::ptrdiff_t Ahead = 16;
        for (NameEntry* it = first + from; it != first + to; ++it) {
            if (it + Ahead < first + to && (it[Ahead].held & InTiedRun))
                __builtin_prefetch(arena + it[Ahead].offset);
            if (it->held & InTiedRun) {
                const quint32 marks = it->held;
                loadNameChunk(*it, arena, depth + 1, key);
                it->held |= marks;
            }
        }
    });
    // Each tied run is then sorted by its next chunks, its marks taken off.
    const auto sortRuns = [=](NameEntry* from, NameEntry* to) {
        for (NameEntry* it = from; it != to;) {
            if (!(it->held & StartsTiedRun)) {
                ++it;
                continue;
            }
            NameEntry* run = it;
            it->held &= ~(InTiedRun | StartsTiedRun);
            for (++it; it != to && (it->held & InTiedRun) && !(it->held & StartsTiedRun); ++it)
                it->held &= ~InTiedRun;
            sortNamesByChunks(run, it, arena, depth + 1);
        }
    };
    // Runs are sorted apart from each other: a big list's on several threads, each slice of the
    // list ending where a run ends.
    const unsigned parts = sliceCount(last - first);
    if (parts == 1) {
        sortRuns(first, last);
        return;
    }
    std::vector<NameEntry*> bounds(parts + 1, last);
    bounds[0] = first;
    for (unsigned p = 1; p < parts; ++p) {
        NameEntry* bound = std::max(first + (last - first) * p / parts, bounds[p - 1]);
        while (bound != last && (bound->held & InTiedRun) && !(bound->held & StartsTiedRun))
            ++bound;
        bounds[p] = bound;
    }
    Workers workers(parts);
    for (unsigned p = 0; p < parts; ++p)
        workers.run(sortRuns, bounds[p], bounds[p + 1]);
}

} // namespace

int compareNatural(QByteArrayView a, QByteArrayView b)
{
    thread_local ByteKey ka;
    thread_local ByteKey kb;
    ka.build(a.data(), a.size());
    kb.build(b.data(), b.size());
    const std::size_t common = std::min(ka.size(), kb.size());
    if (const int order = common ? std::memcmp(ka.data(), kb.data(), common) : 0)
        return order < 0 ? -1 : 1;
    if (ka.size() != kb.size())
        return ka.size() < kb.size() ? -1 : 1;
    if (a == b)
        return 0;
    const QString ta = decodeFileName(a.data(), a.size());
    const QString tb = decodeFileName(b.data(), b.size());
    return ta < tb ? -1 : (tb < ta ? 1 : 0);
}

void sortNatural(NameList& names)
{
    const qsizetype count = names.m_count;
    if (count < 2)
        return;
    PageBuffer buffer;
    buffer.resize(std::size_t(count) * sizeof(NameEntry));
    auto* entries = reinterpret_cast<NameEntry*>(buffer.data());
    for (qsizetype i = 0; i < count; ++i)
        entries[i].offset = names.offsetAt(i);
    names.m_offsets.clear();
    const char* arena = names.m_arena.data();

    // The first chunks are most of the key work: in slices on as many threads as the sort.
    inSlices(count, [=](std::ptrdiff_t from, std::ptrdiff_t to) {
        ByteKey key;
        for (std::ptrdiff_t i = from; i < to; ++i)
            loadNameChunk(entries[i], arena, 0, key);
    });
    sortNamesByChunks(entries, entries + count, arena, 0);

    // The sorted offsets take the front of the entries' own pages: no second array at the peak.
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 offset = entries[i].offset;
        std::memcpy(buffer.data() + std::size_t(i) * sizeof offset, &offset, sizeof offset);
    }
    buffer.resize(std::size_t(count) * sizeof(quint32));
    buffer.shrinkToFit();
    names.m_offsets = std::move(buffer);
}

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
