// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace chimlark {

//! The file: URI of an absolute path, percent-encoding the name's own bytes, so that a name that
//! is not UTF-8 reaches a file manager unchanged (QUrl::fromLocalFile would replace those bytes).
QByteArray fileUri(const QString& path);

//! A text/uri-list of the paths, one URI a line, each ended by CR LF.
QByteArray uriList(const QStringList& paths);

//! The local paths of a text/uri-list: its file: URIs (on no host or localhost), decoded byte for
//! byte; comments and other schemes are left out.
QStringList pathsOfUriList(const QByteArray& list);

} // namespace chimlark
