// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/filenames.h"

namespace chimlark {

namespace {

// Converts file names between the bytes on disk and QString without losing names that are not
// valid UTF-8, and prepares them for display and for the log. Decoding turns each byte that
// belongs to no valid sequence into a lone low surrogate, escapeBase plus the byte, and encoding
// turns it back, so a decoded name encodes to the same bytes. Such a QString is for file access;
// displayFileName and logFileName give one-way forms that must not be used to open a file. The
// remaining helpers test paths and wave file names.
constexpr char16_t escapeBase = 0xDC00;
constexpr char32_t replacement = 0xFFFD;

// Only bytes from 0x80 up are ever escaped, since ASCII always decodes as itself. That gives the
// range 0xDC80 to 0xDCFF: byte 0xE9 becomes 0xDCE9.
bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

//! The length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there.
int validSequenceLength(const unsigned char* bytes, qsizetype i, qsizetype size, char32_t& codePoint)
{
    // The lead byte fixes the length, its own payload bits and the smallest code point that needs
    // that length. Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a sequence
    // and give 0.
    const unsigned char lead = bytes[i];
    int length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads ahead, so a sequence cut off by the end of the name is refused
    // without reading past it.
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E3 82 B3 starts as 0x3, becomes 0xC2 and ends as
        // 0x30B3.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    if (codePoint < minimum || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

// Picks the shortest form for the code point, the only one validSequenceLength accepts back. It
// does not refuse surrogates itself; encodeFileName handles them before calling.
void appendUtf8(QByteArray& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.append(char(codePoint));
    } else if (codePoint < 0x800) {
        out.append(char(0xC0 | (codePoint >> 6)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(char(0xE0 | (codePoint >> 12)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(char(0xF0 | (codePoint >> 18)));
        out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

QString decodeFileName(const char* text, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    qsizetype i = 0;
    while (i < size && bytes[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(text, size); // the common case: plain ASCII

    QString name;
    // The byte count is enough room: a sequence of two or three bytes becomes one UTF-16 unit and
    // one of four bytes becomes two.
    name.reserve(size);
    name.append(QLatin1String(text, i));
    while (i < size) {
        if (bytes[i] < 0x80) {
            name.append(QChar(char16_t(bytes[i])));
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = validSequenceLength(bytes, i, size, codePoint);
        if (length == 0) {
            // Only one byte is consumed, so decoding picks up again at the very next one: E3 82 41
            // gives 0xDCE3, 0xDC82 and then a plain "A".
            name.append(QChar(char16_t(escapeBase + bytes[i])));
            ++i;
            continue;
        }
        if (codePoint >= 0x10000) {
            name.append(QChar(QChar::highSurrogate(codePoint)));
            name.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            name.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
    return name;
}

QString decodeFileName(const QByteArray& bytes)
{
    return decodeFileName(bytes.constData(), bytes.size());
}

QByteArray encodeFileName(const QString& name)
{
    QByteArray out;
    // Three bytes per unit is the most that can be needed: a single unit takes up to three, and a
    // surrogate pair takes four for its two units.
    out.reserve(name.size() * 3);
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        // The order of the tests matters. A real pair can have a low half in the escape range, as
        // U+10080 does with D800 DC80, so pairs are taken before escapes are looked for. Tested
        // the other way round, its second half would come out as the raw byte 0x80.
        if (unit < 0x80) {
            out.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
            ++i;
        } else if (isEscapedByte(unit)) {
            out.append(char(unit - escapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that is no escaped byte has no UTF-8 form, so it is written as
            // U+FFFD and cannot be recovered by decoding.
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Replaces lone surrogates, escaped bytes among them, with U+FFFD and keeps valid pairs. One unit
// replaces one unit, so the length stays the same and the size read before the loop remains right.
QString displayFileName(const QString& name)
{
    QString shown = name;
    const qsizetype size = shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = shown.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(shown.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit))
            shown[i] = QChar(char16_t(replacement));
    }
    return shown;
}

// Keeps a name on one log line by writing control characters as visible escapes, for example 0x1B
// as \x1b. Surrogate pairs pass through unit by unit and stay whole.
QString logFileName(const QString& name)
{
    const QString shown = displayFileName(name);
    QString logged;
    logged.reserve(shown.size());
    for (const QChar c : shown) {
        const char16_t unit = c.unicode();
        if (unit >= 0x20 && unit != 0x7F) {
            logged.append(c);
            continue;
        }
        switch (unit) {
        case u'\n':
            logged.append(QStringLiteral("\\n"));
            break;
        case u'\r':
            logged.append(QStringLiteral("\\r"));
            break;
        case u'\t':
            logged.append(QStringLiteral("\\t"));
            break;
        default:
            logged.append(QStringLiteral("\\x%1").arg(int(unit), 2, 16, QLatin1Char('0')));
        }
    }
    return logged;
}

// A QString can hold a NUL in the middle, whereas a C string ends at the first one, so a system
// call would see only the part of the path before it.
bool holdsNul(const QString& path)
{
    return path.contains(QChar(u'\0'));
}

// ASCII letter case is ignored, so "A.Wav" passes; the dot is required, so "awav" does not.
bool hasWaveSuffix(const QString& name)
{
    return name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}

// The pattern counterpart of hasWaveSuffix; the two have to change together if the extension ever
// does.
QString wavePattern()
{
    return QStringLiteral("*.wav");
}

} // namespace chimlark
