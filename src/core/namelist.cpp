// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/namelist.h"

#include "core/filenames.h"
#include "core/naturalorder.h"
#include "core/platformerror.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace chimlark {

namespace {

std::size_t pageSize()
{
    static const auto size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// Rounds up to whole pages: with pages of 4096 bytes, 1 gives 4096, 4097 gives 8192 and 0 stays 0.
std::size_t roundToPages(std::size_t bytes)
{
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

[[noreturn]] void outOfMemory()
{
    // Callers report a folder that cannot be read; a folder too big to hold is one.
    throw PlatformError(systemErrorText(ENOMEM));
}

} // namespace

PageBuffer::~PageBuffer()
{
    clear();
}

PageBuffer::PageBuffer(const PageBuffer& other)
{
    resize(other.m_size);
    // An empty source maps no pages, so both pointers may be null here and the copy is skipped.
    if (m_size)
        std::memcpy(m_data, other.m_data, m_size);
}

PageBuffer& PageBuffer::operator=(const PageBuffer& other)
{
    if (this != &other) {
        // The copy is finished before the old pages go: if memory runs out, this buffer still
        // holds what it held.
        PageBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source is left null and zero, so its destructor unmaps nothing and the pages have one owner.
PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    if (this != &other) {
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

// Only ever grows. The mapping may move, so pointers taken from data() before the call are not to
// be used after it.
void PageBuffer::reserve(std::size_t capacity)
{
    capacity = roundToPages(capacity);
    if (capacity <= m_capacity)
        return;
    void* data;
    if (m_data)
        data = mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
    else
        data = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        outOfMemory();
    m_data = static_cast<char*>(data);
    m_capacity = capacity;
}

void PageBuffer::resize(std::size_t size)
{
    // At least doubling keeps remappings rare while names are added one by one: from a capacity of
    // 4096, a size of 4097 asks for 8192.
    if (size > m_capacity)
        reserve(std::max(size, m_capacity * 2));
    m_size = size;
}

void PageBuffer::shrinkToFit()
{
    if (!m_data)
        return;
    // A mapping cannot be remapped to zero length, so an empty buffer is unmapped instead.
    if (m_size == 0) {
        clear();
        return;
    }
    const std::size_t capacity = roundToPages(m_size);
    if (capacity < m_capacity) {
        // Shrinking in place always succeeds; the pages past the end go back to the system.
        if (mremap(m_data, m_capacity, capacity, 0) != MAP_FAILED)
            m_capacity = capacity;
    }
}

void PageBuffer::clear()
{
    if (m_data)
        munmap(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

NameList NameList::fromStrings(const QStringList& names)
{
    NameList list;
    for (const QString& name : names) {
        const QByteArray bytes = encodeFileName(name);
        list.append(bytes.constData(), bytes.size());
    }
    return list;
}

std::uint32_t NameList::offsetAt(qsizetype i) const
{
    std::uint32_t offset;
    std::memcpy(&offset, m_offsets.data() + std::size_t(i) * sizeof offset, sizeof offset);
    return offset;
}

void NameList::setOffsetAt(qsizetype i, std::uint32_t offset)
{
    std::memcpy(m_offsets.data() + std::size_t(i) * sizeof offset, &offset, sizeof offset);
}

QByteArrayView NameList::bytes(qsizetype i) const
{
    const char* name = m_arena.data() + offsetAt(i);
    // No length is stored: the ending zero marks it. The view points into the arena, so adding or
    // removing a name may leave it dangling.
    return {name, qsizetype(std::strlen(name))};
}

QString NameList::name(qsizetype i) const
{
    const QByteArrayView name = bytes(i);
    return decodeFileName(name.data(), name.size());
}

QStringList NameList::toStrings() const
{
    QStringList names;
    names.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        names.append(name(i));
    return names;
}

std::uint32_t NameList::store(const char* bytes, qsizetype size)
{
    const std::size_t offset = m_arena.size();
    // Offsets have 32 bits, so the arena stops short of 4 GiB. This is checked before anything
    // changes.
    if (offset + std::size_t(size) + 1 > std::numeric_limits<std::uint32_t>::max())
        outOfMemory();
    // Growing may move the arena, so the bytes passed in must not lie in it.
    m_arena.resize(offset + std::size_t(size) + 1);
    std::memcpy(m_arena.data() + offset, bytes, std::size_t(size));
    m_arena.data()[offset + std::size_t(size)] = '\0';
    return std::uint32_t(offset);
}

void NameList::append(const char* bytes, qsizetype size)
{
    const std::uint32_t offset = store(bytes, size);
    m_offsets.resize(std::size_t(m_count + 1) * sizeof offset);
    setOffsetAt(m_count, offset);
    // Counted last: if either resize throws, the list still has its old entries.
    ++m_count;
}

// Entries before first sort below the name, and those from first + count on do not. For "d" in a,
// c, e: c is below, so first becomes 2 and count 1; e is not, so count becomes 0 and the answer is
// 2. A name beyond the last entry gives m_count.
qsizetype NameList::lowerBound(QByteArrayView name) const
{
    qsizetype first = 0;
    qsizetype count = m_count;
    while (count > 0) {
        const qsizetype half = count / 2;
        if (compareNatural(bytes(first + half), name) < 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

qsizetype NameList::indexOf(QByteArrayView name) const
{
    const qsizetype at = lowerBound(name);
    return at < m_count && bytes(at) == name ? at : -1;
}

void NameList::insert(qsizetype index, QByteArrayView name)
{
    const std::uint32_t offset = store(name.data(), name.size());
    m_offsets.resize(std::size_t(m_count + 1) * sizeof offset);
    char* at = m_offsets.data() + std::size_t(index) * sizeof offset;
    // Only offsets move up to open the gap; the name itself lies at the arena's end. The index may
    // be m_count, which moves nothing, and the caller picks it so that the order holds.
    std::memmove(at + sizeof offset, at, std::size_t(m_count - index) * sizeof offset);
    setOffsetAt(index, offset);
    ++m_count;
}

void NameList::removeAt(qsizetype index)
{
    // Measured while the offset is still there. The bytes stay in the arena until compact drops
    // them.
    m_unused += std::size_t(bytes(index).size()) + 1;
    char* at = m_offsets.data() + std::size_t(index) * sizeof(std::uint32_t);
    std::memmove(at, at + sizeof(std::uint32_t), std::size_t(m_count - index - 1) * sizeof(std::uint32_t));
    --m_count;
    m_offsets.resize(std::size_t(m_count) * sizeof(std::uint32_t));
    // A folder that keeps changing must not grow the arena for ever.
    if (m_unused > std::size_t(64) * 1024 && m_unused > m_arena.size() / 2)
        compact();
}

void NameList::compact()
{
    PageBuffer arena;
    // The new pages are obtained before any offset is rewritten, so running out of memory here
    // leaves the list as it was.
    arena.resize(m_arena.size() - m_unused);
    std::size_t end = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        const QByteArrayView name = bytes(i);
        std::memcpy(arena.data() + end, name.data(), std::size_t(name.size()) + 1);
        // The old offset of entry i has been used by now, and later entries still point into the
        // old arena, which stays until the loop is done.
        setOffsetAt(i, std::uint32_t(end));
        end += std::size_t(name.size()) + 1;
    }
    arena.resize(end);
    m_arena = std::move(arena);
    m_unused = 0;
}

bool operator==(const NameList& a, const NameList& b)
{
    if (a.m_count != b.m_count)
        return false;
    for (qsizetype i = 0; i < a.m_count; ++i) {
        // Names are compared, not offsets: two lists are equal even if their arenas are laid out
        // differently or hold bytes of removed names.
        if (a.bytes(i) != b.bytes(i))
            return false;
    }
    return true;
}

} // namespace chimlark
