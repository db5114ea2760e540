// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace chimlark {

//! What changed in a watched folder since the changes were last taken.
struct FolderChanges
{
    QString folder;
    //! The folder itself went or moved, or the system lost count of its changes: only a full
    //! read tells what it holds.
    bool whole = false;
    //! The entries created, removed or renamed (either name), as the folder's bytes.
    QList<QByteArray> names;
};

//! Tells when the entries of one folder change (created, removed, renamed), gathering the changes
//! of 200 ms (unless set otherwise) into one Changed, and which entries they were. A folder that
//! cannot be watched (the watch limit is used up, a file system without notifications) is simply
//! not watched: Changed never comes.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    //! How a slow step (adding the watch of a big folder) is run; by default, at once. A runner
    //! that runs an event loop meanwhile must not let setFolder be called in it again.
    using WorkRunner = std::function<void(const std::function<void()>&)>;
    void setWorkRunner(WorkRunner runner) { m_runWork = std::move(runner); }

    //! Watches this folder instead of the previous one; an empty path watches nothing.
    void setFolder(const QString& path);
    QString folder() const { return m_folder; }
    //! Whether the folder is really watched.
    bool isWatching() const { return m_watch >= 0; }
    //! The folder is being read in full: the changes to its entries seen so far are in what is
    //! read, so they raise no Changed. Changes to the folder itself (removed, moved) still do.
    void coverChanges(const QString& path);
    //! The changes gathered so far; they are forgotten here.
    FolderChanges takeChanges();

    static constexpr int GatherMilliseconds = 200;
    //! How long changes are gathered before Changed; a gathering under way starts again with it.
    std::chrono::milliseconds gatherInterval() const { return m_gather.intervalAsDuration(); }
    void setGatherInterval(std::chrono::milliseconds interval) { m_gather.setInterval(interval); }
    //! More changed names than this are read quicker as a whole folder.
    static constexpr qsizetype MostNames = 10000;

signals:
    void Changed();

private:
    void readEvents();
    //! Reads the queued events; returns what they tell.
    enum class Seen
    {
        Nothing,
        Entries,
        Folder
    };
    Seen takeEvents();
    void unwatch();

    int m_fd = -1;
    int m_watch = -1;
    QString m_folder;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_gather;
    Seen m_pending = Seen::Nothing; //!< since the gathering began
    bool m_adding = false;          //!< the watch is being added: its events wait until it is known
    bool m_whole = false;           //!< until the changes are taken
    WorkRunner m_runWork;
    QSet<QByteArray> m_names; //!< until the changes are taken
};

} // namespace chimlark
