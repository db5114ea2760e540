// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filenamemodel.h"

#include "core/filenames.h"
#include "core/fileuri.h"
#include "core/paths.h"
#include "core/platformerror.h"

#include "widgets/backgroundwork.h"

#include <QMimeData>
#include <QThreadPool>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace chimlark {

// The list starts empty with the current directory as its path; no names are read here, a load has
// to fill it.
FileNameModel::FileNameModel(QObject* parent) : QAbstractListModel(parent), m_directory(currentPath()) {}

NameList FileNameModel::readListing(const QString& path)
{
    // An offer counts only when both path and pattern match, and it serves one read: taking it
    // withdraws it. One that does not match stays for a later read. Taking an offer does not raise
    // reading, as the disk is not touched.
    if (m_offered && m_offeredPath == path && m_offeredPattern == m_pattern.text()) {
        NameList names = std::move(m_offeredFiles);
        withdrawListing();
        return names;
    }
    emit reading(path);
    return scanDirectoryInBackground(path, &m_pattern, false).files;
}

void FileNameModel::setListing(const QString& path, NameList names)
{
    setNames(std::move(names));
    m_directory = path;
}

void FileNameModel::load(const QString& path)
{
    // The names are read in full before anything shown is replaced, so a read that throws leaves
    // the old list and path in place.
    setListing(path, readListing(path));
}

std::optional<NameList> FileNameModel::changedListing()
{
    NameList names;
    bool same = false;
    emit reading(m_directory);
    const auto compare = [&] {
        // Runs on the calling thread for a small directory and through runDirectoryWork otherwise.
        // The result comes back through the captured names and same.
        names = scanDirectory(m_directory, &m_pattern, false).files;
        same = names == m_names;
        if (same)
            names = {}; // freeing a million names here spares the window
    };
    if (isSmallDirectory(m_directory)) {
        compare();
    } else {
        // The list is not touched until the worker is done: it may read it meanwhile.
        runDirectoryWork(compare);
    }
    if (same)
        return std::nullopt;
    return names;
}

bool FileNameModel::followDisk()
{
    std::optional<NameList> names = changedListing();
    if (!names)
        return false;
    // This resets the whole model, so views drop their selection and persistent indexes;
    // followChanges goes row by row instead and keeps them.
    setNames(std::move(*names));
    return true;
}

bool FileNameModel::followChanges(const QList<QByteArray>& names)
{
    // O_DIRECTORY makes the open fail when the path is no longer a directory. The one descriptor
    // serves the lookups of all the names.
    const int directory = ::open(encodeFileName(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(m_directory));
    bool changed = false;
    for (const QByteArray& name : names) {
        if (name.isEmpty())
            continue;
        const bool listed = isListedFile(directory, name.constData(), name.size(), m_pattern);
        // The lower bound is both where the name would be and where it must go to keep the order.
        // With a.txt and c.txt listed, a new b.txt gets 1 and is inserted there; if a.txt is gone,
        // it is found at 0 and removed. A name given twice changes nothing the second time, as
        // list and disk then agree.
        const qsizetype at = m_names.lowerBound(name);
        const bool shown = at < m_names.size() && m_names.bytes(at) == name;
        if (listed && !shown)
            insertName(at, name);
        else if (!listed && shown)
            removeName(at);
        else
            continue;
        changed = true;
    }
    ::close(directory);
    return changed;
}

void FileNameModel::offerListing(const QString& path, const QString& pattern, NameList files)
{
    m_offeredPath = path;
    m_offeredPattern = pattern;
    m_offeredFiles = std::move(files);
    m_offered = true;
}

void FileNameModel::withdrawListing()
{
    m_offered = false;
    m_offeredFiles = {};
}

void FileNameModel::setNames(NameList names)
{
    beginResetModel();
    NameList old = std::exchange(m_names, std::move(names));
    // The old names are released only after the reset has ended, when views no longer refer to
    // them.
    endResetModel();
    // Giving a million names' pages back to the system takes a while: another thread does it.
    if (old.size() > 20000)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
}

void FileNameModel::insertName(qsizetype row, QByteArrayView name)
{
    // Qt needs the begin call before the names change and the end call after, so that views can
    // shift their persistent indexes. First and last are inclusive: the same number twice means
    // one row.
    beginInsertRows({}, int(row), int(row));
    m_names.insert(row, name);
    endInsertRows();
}

void FileNameModel::removeName(qsizetype row)
{
    beginRemoveRows({}, int(row), int(row));
    m_names.removeAt(row);
    endRemoveRows();
}

int FileNameModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children; only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole)
        return displayFileName(m_names.name(index.row()));
    // The provider gets the name as stored, not its display form, so it can find the file.
    if (role == Qt::ToolTipRole && m_toolTip)
        return m_toolTip(m_names.name(index.row()));
    return {};
}

Qt::ItemFlags FileNameModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList FileNameModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileNameModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList paths;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.row() < m_names.size())
            paths.append(JoinPath(m_directory, m_names.name(index.row())));
    }
    // Without data QAbstractItemView starts no drag. Otherwise the caller owns the returned
    // object.
    if (paths.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList(paths));
    return data;
}

} // namespace chimlark
