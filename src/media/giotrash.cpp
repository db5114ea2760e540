// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// GIO first: its headers use the word Qt defines as a keyword.
#include <gio/gio.h>

#include "media/giotrash.h"

#include "services/fileservice.h"

#include <QString>

#include <memory>

namespace chimlark {

namespace {

// GIO reports what its own trash cannot do through these codes; everything else is a failure.
bool trashCannotTake(const GError* error)
{
    return error->domain == G_IO_ERROR &&
           (error->code == G_IO_ERROR_NOT_SUPPORTED || error->code == G_IO_ERROR_FILENAME_TOO_LONG);
}

struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

QByteArray moveToTrashWithGio(const QByteArray& name)
{
    std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(name.constData()));
    GError* error = nullptr;
    if (!g_file_trash(file.get(), nullptr, &error)) {
        const QString reason = QString::fromUtf8(error->message);
        const bool unavailable = trashCannotTake(error);
        g_error_free(error);
        if (unavailable)
            throw TrashUnavailableError(reason);
        throw PlatformError(reason);
    }
    std::unique_ptr<char, decltype(&g_free)> canonical(g_file_get_path(file.get()), &g_free);
    return canonical ? QByteArray(canonical.get()) : QByteArray();
}

} // namespace chimlark
