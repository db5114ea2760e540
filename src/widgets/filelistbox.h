// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "widgets/filenamemodel.h"

#include <QListView>

namespace chimlark {

//! The list of the files of one directory that match a pattern, in natural order.
//!
//! Writing Path reloads the list, selects nothing and raises PathChange. Writing ListIndex with a
//! valid index selects that entry and raises Click; -1 selects nothing; any other value fails.
//! A click on an entry, or moving the selection with the keys, raises Click; a double-click
//! raises DblClick.
//!
//! Every row has one height, so the view places, finds and paints rows by arithmetic: a change, a
//! scroll or a selection costs the same in a folder of ten entries as in one of ten million. It
//! keeps QListView's looks, keys, scrolling (one row a step) and accessible interface.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return m_model->path(); }
    //! Fails with PlatformError when the directory cannot be read; the list then stays as it was.
    void setPath(const QString& path);
    QString Pattern() const { return m_model->pattern().text(); }
    void setPattern(const QString& pattern);

    int ListCount() const;
    //! The bare file name of entry i as read from the disk, escaped bytes kept (the commands act
    //! on it; the list shows displayFileName of it), or an empty string when there is no such entry.
    QString List(int index) const;
    int ListIndex() const { return m_listIndex; }
    void setListIndex(int index);

    //! Reads the directory again; nothing is selected afterwards.
    void Refresh();
    //! Reads the directory again when its files are no longer those listed. The selected entry
    //! stays selected by name; when it went, the entry now at its index (the last one when the list
    //! got shorter) is selected, raising Click; when none is left, SelectionLost is raised. Returns
    //! whether the list changed. Fails with PlatformError when the directory cannot be read.
    bool FollowDisk();
    //! What FollowDisk does, for these names only (bytes, as the folder holds them): each is looked
    //! up on the disk and put in or taken out of the list where it is no longer what the disk holds.
    //! The selection follows the same rules. Fails with PlatformError when the directory cannot be
    //! opened.
    bool followChanges(const QList<QByteArray>& names);

    //! The files the directory list has just read of this path with this pattern: the next load of
    //! that path takes them instead of reading the directory again. Empty offers none.
    void offerListing(const QString& path, const QString& pattern, NameList files);
    void withdrawListing();
    const NamePattern& namePattern() const { return m_model->pattern(); }

    //! Gives each entry a tooltip, computed only when it is asked for (a hovered entry).
    void setToolTipProvider(FileNameModel::ToolTipProvider provider);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

signals:
    void Click();
    void DblClick();
    void PathChange();
    //! FollowDisk left nothing selected where an entry was selected.
    void SelectionLost();
    //! The directory is about to be read for the list: changes to it made before are covered.
    void Reading(const QString& path);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    //! The first and last rows (inclusive) that meet this band of the contents; first > last when
    //! none does.
    struct RowSpan
    {
        int first = 0;
        int last = -1;
    };

    void load(const QString& path);
    //! The list is read when it is first needed, not when it is made: the start-up may choose
    //! another folder.
    void ensureLoaded() const;
    void select(int index);
    //! What QListView makes of the list after a change: the layout it put off, done now.
    void layOutIfPending() const;
    //! The size of every row: the last row's, as QListView measures a list of uniform rows (the
    //! last name is probably the longest), measured again after each change.
    QSize itemSize() const;
    int rowHeight() const;
    int rowWidth() const;
    QModelIndex row(int row) const;
    //! The row under this point of the contents, or -1: the point at the list's bottom edge counts
    //! as the last row, as it does for QListView's selection by rectangle.
    int rowAtContents(QPoint point) const;
    RowSpan rowsMeeting(const QRect& contents) const;
    void sendAccessibleEvent(int type, const QModelIndex& index);
    //! After the list changed under a selection: the rules of FollowDisk.
    void reselect(int selected, const QByteArray& selectedName);

    FileNameModel* m_model;
    int m_listIndex = -1;
    bool m_loaded = false;
    bool m_selecting = false;
    bool m_currentMoved = false;
    mutable QSize m_itemSize;
    QPersistentModelIndex m_hover;
    QPoint m_pressedPosition;
};

} // namespace chimlark
