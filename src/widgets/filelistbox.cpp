// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filelistbox.h"

#include "core/filenames.h"
#include "core/fileuri.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/platformerror.h"

#include "widgets/backgroundwork.h"
#include "widgets/inputblocker.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace chimlark {

void FileNameModel::setNames(NameList names)
{
    beginResetModel();
    NameList old = std::exchange(m_names, std::move(names));
    endResetModel();
    // Giving a million names' pages back to the system takes a while: another thread does it.
    if (old.size() > 20000)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
}

void FileNameModel::insertName(qsizetype row, QByteArrayView name)
{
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
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole)
        return displayFileName(m_names.name(index.row()));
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
    if (paths.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList(paths));
    return data;
}

FileListBox::FileListBox(QWidget* parent) : QListView(parent), m_model(new FileNameModel(this))
{
    setModel(m_model);
    // Rows of one height: the view never measures 100 000 entries one by one.
    setUniformItemSizes(true);
    // The view still visits every row to place it: a million rows are placed in slices between
    // repaints (layOutFor).
    setBatchSize(LayoutBatch);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // An entry dragged to a file manager is copied there; nothing is dropped on the list itself.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    m_path = currentPath();
    m_model->setDirectory(m_path);
}

int FileListBox::ListCount() const
{
    ensureLoaded();
    return int(m_model->names().size());
}

void FileListBox::ensureLoaded() const
{
    if (m_loaded)
        return;
    auto* self = const_cast<FileListBox*>(this);
    self->m_loaded = true;
    try {
        self->load(m_path);
    } catch (const PlatformError& error) {
        // An unreadable working directory shows as an empty list.
        qCWarning(chimlarkFolders, "working directory not listed: %s", qUtf8Printable(error.message()));
    }
}

void FileListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (!m_loaded)
        QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

void FileListBox::offerListing(const QString& path, const QString& pattern, NameList files)
{
    m_offeredPath = path;
    m_offeredPattern = pattern;
    m_offeredFiles = std::move(files);
    m_offered = true;
}

void FileListBox::withdrawListing()
{
    m_offered = false;
    m_offeredFiles = {};
}

void FileListBox::setPath(const QString& path)
{
    load(absoluteCleanPath(path));
    emit PathChange();
}

void FileListBox::setPattern(const QString& pattern)
{
    m_pattern = NamePattern(pattern);
    if (!m_loaded)
        return;
    try {
        load(m_path);
    } catch (const PlatformError& error) {
        // The list shows what the old directory held until the next Path write.
        qCWarning(chimlarkFolders, "folder not listed again for the pattern: %s",
                  qUtf8Printable(error.message()));
    }
}

QString FileListBox::List(int index) const
{
    if (index < 0 || index >= ListCount())
        return {};
    return m_model->names().name(index);
}

void FileListBox::setListIndex(int index)
{
    if (index < -1 || index >= ListCount())
        throw PlatformError(toolkit_errors::invalidPropertyValue());
    select(index);
    if (index >= 0)
        emit Click();
}

void FileListBox::Refresh()
{
    load(m_path);
}

bool FileListBox::FollowDisk()
{
    ensureLoaded();
    NameList names;
    bool same = false;
    emit Reading(m_path);
    const auto compare = [&] {
        names = scanDirectory(m_path, &m_pattern, false).files;
        same = names == m_model->names();
        if (same)
            names = {}; // freeing a million names here spares the window
    };
    if (isSmallDirectory(m_path)) {
        compare();
    } else {
        // The list is not touched until the worker is done: it may read it meanwhile.
        runDirectoryWork(compare);
    }
    if (same)
        return false;
    const int selected = m_listIndex;
    const QByteArray selectedName =
        selected >= 0 ? m_model->names().bytes(selected).toByteArray() : QByteArray();
    m_selecting = true;
    layOutFor(names.size());
    m_model->setNames(std::move(names));
    m_listIndex = -1;
    m_selecting = false;
    reselect(selected, selectedName);
    return true;
}

bool FileListBox::followChanges(const QList<QByteArray>& names)
{
    ensureLoaded();
    const int directory = ::open(encodeFileName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        throw PlatformError(systemErrorText(errno) + QStringLiteral(": ") + displayFileName(m_path));
    const int selected = m_listIndex;
    const QByteArray selectedName =
        selected >= 0 ? m_model->names().bytes(selected).toByteArray() : QByteArray();
    bool changed = false;
    m_selecting = true;
    for (const QByteArray& name : names) {
        if (name.isEmpty())
            continue;
        const bool listed = isListedFile(directory, name.constData(), name.size(), m_pattern);
        const NameList& current = m_model->names();
        const qsizetype at = current.lowerBound(name);
        const bool shown = at < current.size() && current.bytes(at) == name;
        if (listed && !shown)
            m_model->insertName(at, name);
        else if (!listed && shown)
            m_model->removeName(at);
        else
            continue;
        changed = true;
    }
    m_selecting = false;
    ::close(directory);
    if (!changed)
        return false;
    m_listIndex = -1;
    reselect(selected, selectedName);
    return true;
}

void FileListBox::reselect(int selected, const QByteArray& selectedName)
{
    if (selected < 0) {
        // Nothing was selected: the model's own moves of the current row choose nothing either.
        select(-1);
        return;
    }
    const int found = int(m_model->names().indexOf(selectedName));
    if (found >= 0)
        setListIndex(found);
    else if (ListCount() > 0)
        setListIndex(std::min(selected, ListCount() - 1));
    else
        emit SelectionLost();
}

void FileListBox::setToolTipProvider(FileNameModel::ToolTipProvider provider)
{
    m_model->setToolTipProvider(std::move(provider));
}

void FileListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (m_selecting || !current.isValid())
        return;
    // The user moved the selection.
    m_currentMoved = true;
    m_listIndex = current.row();
    emit Click();
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const
{
    // The user cannot take the selection away (Ctrl+click, Ctrl+Space): ListIndex stays shown.
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (index.isValid() && flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        flags = QItemSelectionModel::ClearAndSelect;
    return flags;
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first entry current when the view gets the focus; that is no choice of file.
    m_selecting = true;
    QListView::focusInEvent(event);
    if (m_listIndex < 0 && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
    m_selecting = false;
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    m_currentMoved = false;
    QListView::mousePressEvent(event);
    const QModelIndex item = indexAt(event->position().toPoint());
    if (m_currentMoved || !item.isValid() || event->button() != Qt::LeftButton)
        return;
    // A click on the entry that is already current still counts as a click.
    m_listIndex = item.row();
    emit Click();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

void FileListBox::load(const QString& path)
{
    NameList names;
    if (m_offered && m_offeredPath == path && m_offeredPattern == m_pattern.text()) {
        names = std::move(m_offeredFiles);
        withdrawListing();
    } else {
        emit Reading(path);
        names = scanDirectoryInBackground(path, &m_pattern, false).files; // fails before anything changes
    }
    m_loaded = true;
    m_selecting = true;
    layOutFor(names.size());
    m_model->setNames(std::move(names));
    m_model->setDirectory(path);
    m_path = path;
    m_listIndex = -1;
    m_selecting = false;
}

void FileListBox::layOutFor(qsizetype rows)
{
    // Slices cost a repaint each, and every change to the list lays all of it out again: a list
    // that a folder's follow keeps changing is placed in one pass unless it is very big.
    setLayoutMode(rows > BatchedAbove ? QListView::Batched : QListView::SinglePass);
}

void FileListBox::select(int index)
{
    m_selecting = true;
    m_listIndex = index;
    if (index < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex item = m_model->index(index);
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        if (layoutMode() == QListView::Batched && !visualRect(item).isValid()) {
            // Its slice is not placed yet: place all now, so that the entry can be shown.
            setLayoutMode(QListView::SinglePass);
            doItemsLayout();
            setLayoutMode(QListView::Batched);
        }
        scrollTo(item);
    }
    m_selecting = false;
}

} // namespace chimlark
