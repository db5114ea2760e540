#include "naturalorder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace chimlark {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::u16string naturalSortKey(const QString& name)
{
    std::u16string key;
    key.reserve(name.size() + 4);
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
            key.push_back(u'0');
            key.push_back(static_cast<char16_t>(0x100 + std::min<qsizetype>(end - start, 0xFE00)));
            key.append(text + start, text + end);
            i = end;
            continue;
        }
        if (c < 0x80) {
            key.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else {
            key.push_back(QChar(c).toCaseFolded().unicode());
        }
        ++i;
    }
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
    const qsizetype count = names.size();
    std::vector<std::u16string> keys;
    keys.reserve(count);
    for (const QString& name : std::as_const(names))
        keys.push_back(naturalSortKey(name));
    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const int c = keys[x].compare(keys[y]);
        if (c != 0)
            return c < 0;
        return names[x] < names[y];
    });
    QStringList sorted;
    sorted.reserve(count);
    for (qsizetype index : order)
        sorted.append(names[index]);
    names = std::move(sorted);
}

} // namespace chimlark
