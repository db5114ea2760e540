// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/dirlistbox.h"

#include "core/directoryscan.h"
#include "core/filenames.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/platformerror.h"
#include "services/volumeservice.h"
#include "widgets/backgroundwork.h"
#include "widgets/filelistbox.h"
#include "widgets/widgettexts.h"

#include <QApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

#include <atomic>
#include <system_error>

namespace chimlark {

namespace {

// Shows one directory as a tree: its ancestors from the root down, the directory itself and, one
// level below, its subdirectories, each item keeping its path under PathRole. Activating an entry
// and choosing a drive both end in setPath, which checks and scans first, then has display rebuild
// the items, and raises Change last. ensureLoaded fills the list for the starting directory
// without raising Change. Both scan through a job that may run a nested event loop, so the state
// they set has to hold while other events are delivered.
QString normalised(const QString& path)
{
    return absoluteCleanPath(path);
}

// Cuts off the last component until the root is reached: "/usr/lib" gives "/", "/usr", "/usr/lib".
// The path must be clean, since "/usr/" would list that directory twice.
QStringList ancestorsOf(const QString& path)
{
    QStringList chain;
    QString current = path;
    for (;;) {
        chain.prepend(current);
        if (current == QStringLiteral("/"))
            break;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        // A slash at 0 means the parent is the root, which left(0) would turn into an empty entry.
        current = slash <= 0 ? QStringLiteral("/") : current.left(slash);
    }
    return chain;
}

constexpr int PathRole = Qt::UserRole;

} // namespace

DirListBox::DirListBox(VolumeService& volumes, QWidget* parent) : QTreeWidget(parent), m_volumes(volumes)
{
    setHeaderHidden(true);
    // Hidden, but still read out: the toolkit would name the column by its number.
    setHeaderLabel(widget_texts::DirectoryHeader.toString());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setIndentation(12);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { activate(item); });
    m_path = currentPath().isEmpty() ? QStringLiteral("/") : currentPath();
    static std::atomic<bool> readersAsked{false};
    if (!readersAsked.exchange(true)) {
        try {
            // The future is kept in a member because the destructor of one made by std::async
            // waits for its thread: dropped here, it would hold up the constructor.
            m_readersReady = std::async(std::launch::async, [] { QImageReader::supportedImageFormats(); });
        } catch (const std::system_error& error) {
            // No thread to spare: the icons load the plugins themselves.
            qCWarning(chimlarkWindow, "image plugins not loaded ahead: %s", error.what());
        }
    }
}

void DirListBox::ensureLoaded() const
{
    if (m_loaded)
        return;
    auto* self = const_cast<DirListBox*>(this);
    // Set before the scan, so that a call arriving during it does not start a second one. It stays
    // set after a failure, so an unreadable directory is not scanned again at each call.
    self->m_loaded = true;
    QStringList subdirectories;
    try {
        subdirectories = scanDirectoryInBackground(m_path, nullptr, true).subdirectories;
    } catch (const PlatformError& error) {
        // An unreadable working directory shows without subdirectories.
        qCWarning(chimlarkFolders, "working directory not listed: %s", qUtf8Printable(errorText(error)));
    }
    self->display(m_path, subdirectories);
}

void DirListBox::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    if (!m_loaded)
        QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

void DirListBox::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        // A null icon makes the next display ask the new style; items already shown keep their old
        // icons until then.
        m_openIcon = {};
        m_closedIcon = {};
    }
}

void DirListBox::setPath(const QString& path)
{
    if (path.isEmpty())
        throw toolkit_errors::pathNotFound(path);
    const QString target = normalised(path);
    if (!isDirectory(target))
        throw toolkit_errors::pathNotFound(path);
    // Fails when unreadable, before anything changes.
    DirectoryListing listing =
        scanDirectoryInBackground(target, m_files ? &m_files->namePattern() : nullptr, true);
    // Compared before display overwrites m_path. Writing the same path again still rereads the
    // subdirectories, but raises no Change.
    const bool changed = target != m_path;
    m_loaded = true;
    display(target, listing.subdirectories);
    const QString drive = m_volumes.driveOf(target);
    if (!drive.isEmpty())
        m_volumes.setCurrentDirectory(drive, target);
    if (!changed)
        return;
    if (m_files)
        m_files->offerListing(target, m_files->Pattern(), std::move(listing.files));
    // Whatever Change does with the offer, it does not outlive it.
    struct Withdraw
    {
        // Null when no list shares the scans. The destructor withdraws the offer even if a handler
        // of Change throws.
        FileListBox* files;
        ~Withdraw()
        {
            if (files)
                files->withdrawListing();
        }
    } withdraw{m_files};
    emit Change();
}

void DirListBox::setPathToDrive(const QString& root)
{
    if (root.isEmpty() || !m_volumes.isAvailable(root))
        throw toolkit_errors::deviceUnavailable(root);
    const QString current = m_volumes.currentDirectory(root);
    // The drive's remembered directory may be gone by now; its root is shown instead.
    if (isDirectory(current))
        setPath(current);
    else
        setPath(root);
}

QStringList DirListBox::entries() const
{
    ensureLoaded();
    QStringList paths;
    // Walks the items in the order shown: "/usr" holding "bin" and "lib" gives "/", "/usr",
    // "/usr/bin", "/usr/lib".
    for (QTreeWidgetItemIterator it(const_cast<DirListBox*>(this)); *it; ++it)
        paths.append((*it)->data(0, PathRole).toString());
    return paths;
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handled here without the base class, which could otherwise emit itemActivated for the
        // same key and open the entry twice.
        activate(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirListBox::display(const QString& path, const QStringList& subdirectories)
{
    m_path = path;
    // Deletes every item, so no item pointer from before this call may be used after it.
    clear();
    if (m_openIcon.isNull()) {
        m_openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
        m_closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    }
    const QIcon open = m_openIcon;
    const QIcon closed = m_closedIcon;
    QTreeWidgetItem* parentItem = nullptr;
    for (const QString& ancestor : ancestorsOf(path)) {
        const QString text = displayFileName(parentItem ? baseName(ancestor) : ancestor);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem, {text}) : new QTreeWidgetItem(this, {text});
        item->setIcon(0, open);
        item->setData(0, PathRole, ancestor);
        item->setToolTip(0, displayFileName(ancestor));
        parentItem = item;
    }
    // Never null: the chain holds at least the root.
    QTreeWidgetItem* current = parentItem;
    for (const QString& name : subdirectories) {
        auto* item = new QTreeWidgetItem(current, {displayFileName(name)});
        item->setIcon(0, closed);
        // The path is built from the name as scanned, not from the display text, which may differ
        // and then would not lead back to the directory.
        item->setData(0, PathRole, JoinPath(path, name));
        item->setToolTip(0, displayFileName(name)); // the whole name, which the list may cut
    }
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
}

void DirListBox::activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Copied out first, because setPath rebuilds the tree and deletes the item.
    const QString target = item->data(0, PathRole).toString();
    try {
        setPath(target);
    } catch (const PlatformError& error) {
        // The entry went away or cannot be read: show the directory as it is now.
        qCWarning(chimlarkFolders, "directory not opened: %s", qUtf8Printable(errorText(error)));
        try {
            // m_path still names the old directory, as a failed setPath throws before display.
            // Reading it again drops an entry that has vanished.
            setPath(m_path);
        } catch (const PlatformError& again) {
            qCWarning(chimlarkFolders, "directory not shown again: %s", qUtf8Printable(errorText(again)));
        }
    }
}

} // namespace chimlark
