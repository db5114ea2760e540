// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QString>

namespace chimlark {

//! File names and paths cross into the system here, and only here.
//!
//! Linux names are bytes that need not be UTF-8. decodeFileName turns them into text without loss:
//! valid UTF-8 becomes its characters, and every other byte b becomes the lone surrogate
//! U+DC00 + b (as Python's "surrogateescape" does). encodeFileName turns such text back into the
//! very same bytes, so a name read from the disk names the same file when it goes back.
//! QFile::encodeName and decodeName cannot do this: two different names would meet in one text.
QString decodeFileName(const char* bytes, qsizetype size);
QString decodeFileName(const QByteArray& bytes);
//! A surrogate that no decoding can have made (typed text only) goes out as U+FFFD.
QByteArray encodeFileName(const QString& name);

//! The name as the user sees it: each byte that was not UTF-8 shows as U+FFFD.
QString displayFileName(const QString& name);

//! The name as a line of the log shows it: displayFileName, with each control character
//! (below U+0020, and U+007F) written as a visible escape (\n, \r, \t, else \xHH), so that a name
//! cannot break or forge a log line. The backslash itself stays as it is.
QString logFileName(const QString& name);

//! A path holding a NUL names no file: the system would see only what comes before it. Paths from
//! outside (a drop, the settings) are checked with this before they reach a call.
bool holdsNul(const QString& path);

//! A WAVE file is a file whose name ends in ".wav" in any letter case (".wav" alone included).
//! The list, the open request and the rename check all ask this; data/chimlark32.desktop states the
//! same files by their MIME types, WaveMimeTypes, for the desktop's "open with".
bool hasWaveSuffix(const QString& name);
//! The list's pattern for those files: "*.wav", which NamePattern matches in any letter case.
QString wavePattern();
//! The desktop entry's MimeType line, in its order.
inline constexpr const char* WaveMimeTypes[] = {"audio/x-wav", "audio/wav", "audio/vnd.wave"};

} // namespace chimlark
