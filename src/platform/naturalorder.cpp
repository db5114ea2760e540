#include "naturalorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace chimlark {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Writes the key of the name, one code unit at a time, to out.
template <typename Out> void buildKey(const QString& name, Out&& out)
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
            // A digit marker, then the length of the value, then its digits: shorter numbers first.
            out(u'0');
            out(static_cast<char16_t>(0x100 + std::min<qsizetype>(end - start, 0xFE00)));
            for (qsizetype k = start; k < end; ++k)
                out(text[k]);
            i = end;
            continue;
        }
        if (c < 0x80)
            out(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        else
            out(QChar(c).toCaseFolded().unicode());
        ++i;
    }
}

} // namespace

std::u16string naturalSortKey(const QString& name)
{
    std::u16string key;
    key.reserve(name.size() + 4);
    buildKey(name, [&key](char16_t c) { key.push_back(c); });
    return key;
}

bool naturalLess(const QString& a, const QString& b)
{
    const std::u16string ka = naturalSortKey(a);
    const std::u16string kb = naturalSortKey(b);
    if (ka != kb)
        return ka < kb;
    return a < b;
}

void sortNatural(QStringList& names)
{
    // The keys go into one buffer as big-endian bytes, so that memcmp compares them in key order
    // without a heap string per name.
    struct Entry
    {
        quint32 offset;
        quint32 length;
        qsizetype index;
    };
    const qsizetype count = names.size();
    // A run of digits gains two code units (marker and length), so a single digit takes three:
    // no key is longer than three times its name. Two bytes a code unit.
    size_t capacity = 0;
    for (const QString& name : std::as_const(names))
        capacity += 2 * 3 * size_t(name.size());
    const auto keys = std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(capacity, 1));
    unsigned char* out = keys.get();
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        unsigned char* const start = out;
        buildKey(names.at(i), [&out](char16_t c) {
            *out++ = static_cast<unsigned char>(c >> 8);
            *out++ = static_cast<unsigned char>(c & 0xFF);
        });
        entries.push_back({quint32(start - keys.get()), quint32(out - start), i});
    }
    const unsigned char* base = keys.get();
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
        const int c = std::memcmp(base + x.offset, base + y.offset, std::min(x.length, y.length));
        if (c != 0)
            return c < 0;
        if (x.length != y.length)
            return x.length < y.length;
        return names.at(x.index) < names.at(y.index);
    });
    QStringList sorted;
    sorted.reserve(count);
    for (const Entry& entry : entries)
        sorted.append(std::move(names[entry.index]));
    names = std::move(sorted);
}

} // namespace chimlark
