// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/directoryscan.h"

#include <QAbstractListModel>

#include <functional>
#include <optional>

namespace chimlark {

//! The files of one directory that match a pattern, in natural order: what a FileListBox shows.
//! It reads, filters, sorts and follows the folder; the view keeps the selection. Each step that
//! reads the disk is apart from the one that shows its result, so that a view can tell its own
//! changes of the list from the user's.
class FileNameModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using ToolTipProvider = std::function<QString(const QString& name)>;

    explicit FileNameModel(QObject* parent = nullptr);

    //! The folder the names are in (also for the files a drag carries).
    const QString& path() const { return m_directory; }
    const NamePattern& pattern() const { return m_pattern; }
    //! Used by the next read; the names shown stay as they are.
    void setPattern(const QString& pattern) { m_pattern = NamePattern(pattern); }

    //! The folder's files as the next load would show them: those offered for this path and
    //! pattern, else read from the disk (raising reading first). Fails with PlatformError when the
    //! directory cannot be read; nothing changes then.
    NameList readListing(const QString& path);
    //! Shows these names, of this folder.
    void setListing(const QString& path, NameList names);
    //! readListing, then setListing.
    void load(const QString& path);
    //! The folder's files read again, or nothing when they are those shown. Fails with
    //! PlatformError when the directory cannot be read.
    std::optional<NameList> changedListing();
    //! changedListing shown; returns whether the list changed.
    bool followDisk();
    //! For these names only (bytes, as the folder holds them): each is looked up on the disk and
    //! put in or taken out of the list where it is no longer what the disk holds. Returns whether
    //! the list changed. Fails with PlatformError when the directory cannot be opened.
    bool followChanges(const QList<QByteArray>& names);

    //! The files the directory list has just read of this path with this pattern: the next read of
    //! that path takes them instead of reading the directory again. Empty offers none.
    void offerListing(const QString& path, const QString& pattern, NameList files);
    void withdrawListing();

    void setNames(NameList names);
    const NameList& names() const { return m_names; }
    //! One name in or out, the rest of the list and its selection left as they are.
    void insertName(qsizetype row, QByteArrayView name);
    void removeName(qsizetype row);
    void setToolTipProvider(ToolTipProvider provider) { m_toolTip = std::move(provider); }

    int rowCount(const QModelIndex& parent = {}) const override;
    //! Without the two virtual calls of the default: the view asks for every row's index each
    //! time it lays the list out, which a folder that keeps changing makes it do often.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override
    {
        if (row < 0 || column != 0 || row >= m_names.size() || parent.isValid())
            return {};
        return createIndex(row, column);
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    //! The dragged entries as a text/uri-list of their files.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    //! The directory is about to be read: changes to it made before are covered.
    void reading(const QString& path);

private:
    NameList m_names;
    QString m_directory;
    NamePattern m_pattern;
    ToolTipProvider m_toolTip;
    QString m_offeredPath;
    QString m_offeredPattern;
    NameList m_offeredFiles;
    bool m_offered = false;
};

} // namespace chimlark
