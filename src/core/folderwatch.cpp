// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/folderwatch.h"

#include "core/directoryscan.h"

#include "core/filenames.h"

#include <QScopeGuard>
#include <QSocketNotifier>

#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace chimlark {

namespace {

// A file rewritten or given other rights keeps its name: only the names' comings and goings count.
constexpr uint32_t EntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(GatherMilliseconds);
    connect(&m_gather, &QTimer::timeout, this, [this] {
        m_pending = Seen::Nothing;
        emit Changed();
    });
    // Inotify names the folder by its bytes, so that a name that is not UTF-8 is watched too.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::setFolder(const QString& path)
{
    if (path == m_folder && (isWatching() || path.isEmpty()))
        return;
    unwatch();
    m_folder = path;
    if (m_fd < 0 || path.isEmpty())
        return;
    // The kernel walks the folder's cached entries to add a watch: a big folder's would stall, one
    // of some 100 000 entries takes a few milliseconds.
    const QByteArray encoded = encodeFileName(path);
    int watch = -1;
    const auto add = [&] { watch = inotify_add_watch(m_fd, encoded.constData(), EntryEvents); };
    if (m_runWork && !isSmallDirectory(path, qint64(4) * 1024 * 1024)) {
        // The new watch is known only once the work has returned: until then its events wait in
        // the kernel, or what the runner's loop runs would read them as those of a watch replaced.
        m_adding = true;
        m_notifier->setEnabled(false);
        const auto resume = qScopeGuard([this] {
            m_adding = false;
            m_notifier->setEnabled(true);
        });
        m_runWork(add);
    } else {
        add();
    }
    m_watch = watch;
}

void FolderWatch::unwatch()
{
    m_gather.stop();
    m_pending = Seen::Nothing;
    m_whole = false;
    m_names.clear();
    if (m_watch >= 0)
        inotify_rm_watch(m_fd, m_watch);
    m_watch = -1;
}

FolderWatch::Seen FolderWatch::takeEvents()
{
    if (m_adding)
        return Seen::Nothing;
    alignas(inotify_event) char buffer[16384];
    Seen seen = Seen::Nothing;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Events of a watch already replaced may still be queued.
            if (event->wd == m_watch || (event->mask & IN_Q_OVERFLOW)) {
                const bool folder =
                    event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW);
                seen = folder ? Seen::Folder : std::max(seen, Seen::Entries);
                if (folder) {
                    m_whole = true;
                    m_names.clear();
                } else if (!m_whole && event->len > 0) {
                    m_names.insert(QByteArray(event->name, qsizetype(qstrnlen(event->name, event->len))));
                    if (m_names.size() > MostNames) {
                        m_whole = true;
                        m_names.clear();
                    }
                }
            }
            if (event->wd == m_watch && (event->mask & IN_IGNORED))
                m_watch = -1;
            // The watch follows the folder's inode, not its path: the path is watched anew once read.
            if (event->wd == m_watch && (event->mask & IN_MOVE_SELF)) {
                inotify_rm_watch(m_fd, m_watch);
                m_watch = -1;
            }
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return seen;
}

void FolderWatch::readEvents()
{
    m_pending = std::max(m_pending, takeEvents());
    // Gathered from the first change: a steady stream of changes still shows within the interval.
    if (m_pending != Seen::Nothing && !m_gather.isActive())
        m_gather.start();
}

void FolderWatch::coverChanges(const QString& path)
{
    if (m_fd < 0 || path != m_folder)
        return;
    readEvents();
    if (!m_whole)
        m_names.clear();
    if (m_pending == Seen::Entries) {
        m_pending = Seen::Nothing;
        m_gather.stop();
    }
}

FolderChanges FolderWatch::takeChanges()
{
    if (m_fd >= 0)
        takeEvents();
    FolderChanges changes{m_folder, m_whole, m_names.values()};
    m_whole = false;
    m_names.clear();
    return changes;
}

} // namespace chimlark
