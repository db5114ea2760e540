// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filelistbox.h"

#include "core/logging.h"
#include "core/paths.h"
#include "core/platformerror.h"

#include "widgets/inputblocker.h"

#include <QAccessible>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace chimlark {

FileListBox::FileListBox(QWidget* parent) : QListView(parent), m_model(new FileNameModel(this))
{
    setModel(m_model);
    // Rows of one height: the view never measures 100 000 entries one by one.
    setUniformItemSizes(true);
    // The vertical bar counts rows, whatever the style would choose.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // An entry dragged to a file manager is copied there; nothing is dropped on the list itself.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    connect(m_model, &FileNameModel::reading, this, &FileListBox::Reading);
}

int FileListBox::ListCount() const
{
    // The first call may scan the folder and so run a nested event loop, although the method is
    // const.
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
        self->load(Path());
    } catch (const PlatformError& error) {
        // An unreadable working directory shows as an empty list.
        qCWarning(chimlarkFolders, "working directory not listed: %s", qUtf8Printable(error.message()));
    }
}

void FileListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Left to the event loop's next turn, so that the scan does not start inside the show event.
    if (!m_loaded)
        QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

void FileListBox::offerListing(const QString& path, const QString& pattern, NameList files)
{
    m_model->offerListing(path, pattern, std::move(files));
}

void FileListBox::withdrawListing()
{
    m_model->withdrawListing();
}

void FileListBox::setPath(const QString& path)
{
    // Throws before the list changes when the folder cannot be read; PathChange is then not
    // raised.
    load(absoluteCleanPath(path));
    emit PathChange();
}

void FileListBox::setPattern(const QString& pattern)
{
    m_model->setPattern(pattern);
    if (!m_loaded)
        return;
    try {
        load(Path());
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
    // -1 means no selection and is allowed. In a list of 3, the accepted values are -1 to 2; -1
    // clears the selection without a Click.
    if (index < -1 || index >= ListCount())
        throw PlatformError(toolkit_errors::invalidPropertyValue());
    select(index);
    if (index >= 0)
        emit Click();
}

void FileListBox::Refresh()
{
    load(Path());
}

bool FileListBox::FollowDisk()
{
    ensureLoaded();
    std::optional<NameList> names = m_model->changedListing();
    if (!names)
        return false;
    const int selected = m_listIndex;
    const QByteArray selectedName =
        selected >= 0 ? m_model->names().bytes(selected).toByteArray() : QByteArray();
    m_selecting = true;
    m_model->setNames(std::move(*names));
    m_listIndex = -1;
    m_selecting = false;
    reselect(selected, selectedName);
    return true;
}

bool FileListBox::followChanges(const QList<QByteArray>& names)
{
    ensureLoaded();
    const int selected = m_listIndex;
    const QByteArray selectedName =
        selected >= 0 ? m_model->names().bytes(selected).toByteArray() : QByteArray();
    // The model's own moves of the current row are no choice of the user's, even when it fails.
    const QScopedValueRollback selecting(m_selecting, true);
    const bool changed = m_model->followChanges(names);
    m_selecting = false;
    if (!changed)
        return false;
    m_listIndex = -1;
    reselect(selected, selectedName);
    return true;
}

// Restores the selection after the names changed. An entry that is still listed is selected at its
// new row; otherwise the one now at the old row is taken, or the last. With row 4 of 5 removed,
// min(4, 3) selects row 3. Either way setListIndex() raises Click, so listeners follow the new
// entry; an emptied list raises SelectionLost instead.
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
    // QListView's own would name the entry by the row positions it no longer keeps.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
    // Sent also for moves the list makes itself, so that a screen reader follows them; the Click
    // below is not.
    if (current.isValid())
        sendAccessibleEvent(QAccessible::Focus, current);
    if (m_selecting || !current.isValid())
        return;
    // The user moved the selection.
    m_currentMoved = true;
    // Updated before Click, so that a handler reads the new selection.
    m_listIndex = current.row();
    emit Click();
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const
{
    // The user cannot take the selection away (Ctrl+click, Ctrl+Space): ListIndex stays shown.
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    // Both flags could leave the entry unselected; selecting it afresh gives the same row without
    // that.
    if (index.isValid() && flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        flags = QItemSelectionModel::ClearAndSelect;
    return flags;
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first entry current when the view gets the focus; that is no choice of file.
    m_selecting = true;
    QListView::focusInEvent(event);
    // With no file selected, the entry that Qt made current is dropped again; a real selection
    // keeps its current row.
    if (m_listIndex < 0 && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
    m_selecting = false;
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the base class handles the press. If that moves the current row,
    // currentChanged() sets the flag and has already raised Click, so the code below must not
    // raise a second one.
    m_currentMoved = false;
    // Where a drag's image is held, in contents coordinates, as the base view keeps it.
    m_pressedPosition = event->position().toPoint() +
                        QPoint(isRightToLeft() ? -horizontalOffset() : horizontalOffset(), verticalOffset());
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
    NameList names = m_model->readListing(path); // fails before anything changes
    m_loaded = true;
    m_selecting = true;
    m_model->setListing(path, std::move(names));
    m_listIndex = -1;
    m_selecting = false;
}

void FileListBox::select(int index)
{
    m_selecting = true;
    // Written before the selection model moves, as its signals can reach code that reads the
    // index.
    m_listIndex = index;
    if (index < 0) {
        // Clears the current row as well as the selection, so that no entry keeps the focus frame.
        selectionModel()->clear();
    } else {
        const QModelIndex item = m_model->index(index);
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        scrollTo(item);
    }
    m_selecting = false;
}

// The geometry: row r lies at y = r * rowHeight() - verticalOffset(), as wide as the viewport or the
// measured row, whichever is wider. What follows gives the answers QListView gives in list mode
// (one column, no wrapping, no spacing, no grid, no hidden rows) without its vector of positions.
// Where QListView's own would lay out or read those positions, its base's is called past it, each
// such call marked for clang-tidy.

void FileListBox::layOutIfPending() const
{
    // Inserted or removed rows only schedule a layout. Running it now gives callers an up-to-date
    // row size and scroll range.
    const_cast<FileListBox*>(this)->executeDelayedItemsLayout();
}

// Measures the last row once and lets it stand for all, as the rows are uniform. The result is
// kept until a layout or a change of rows clears it.
QSize FileListBox::itemSize() const
{
    if (!m_itemSize.isValid()) {
        const QModelIndex sample = m_model->index(m_model->rowCount() - 1);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QAbstractItemDelegate* delegate = itemDelegateForIndex(sample);
        m_itemSize = delegate ? delegate->sizeHint(option, sample) : QSize();
    }
    return m_itemSize;
}

int FileListBox::rowHeight() const
{
    // At least 1, because the row computations divide by it.
    return std::max(1, itemSize().height());
}

int FileListBox::rowWidth() const
{
    return std::max(itemSize().width(), viewport()->width());
}

QModelIndex FileListBox::row(int row) const
{
    // A row out of range, such as the -1 of rowAtContents(), gives an invalid index, so callers
    // may pass it through.
    return m_model->index(row);
}

// Takes contents coordinates and returns -1 outside the rows. With 3 rows of 20 pixels, y = 45
// gives row 2, y = 60 is just accepted and held to row 2, and 61 gives -1. An empty list gives -1
// also at y = 0, through rows - 1.
int FileListBox::rowAtContents(QPoint point) const
{
    const qint64 rows = m_model->rowCount();
    if (point.x() < 0 || point.y() < 0 || point.y() > rows * rowHeight())
        return -1;
    return int(std::min<qint64>(point.y() / rowHeight(), rows - 1));
}

// The first and last row an area in contents coordinates touches. With rows of 20 pixels, an area
// from y = 30 with height 40 ends at 69, as QRect's bottom is inclusive, and gives rows 1 to 3.
// Both ends are held to the last row.
FileListBox::RowSpan FileListBox::rowsMeeting(const QRect& contents) const
{
    // A rectangle dragged upwards or to the left has negative sizes; its corners are put in order
    // first.
    const QRect area = contents.normalized();
    const qint64 rows = m_model->rowCount();
    const qint64 height = rowHeight();
    if (rows == 0 || area.right() < 0 || area.bottom() < 0 || area.top() > rows * height)
        return {};
    const qint64 first = std::clamp<qint64>(area.top() / height, 0, rows - 1);
    const qint64 last = std::min<qint64>(area.bottom() / height, rows - 1);
    return {int(first), int(last)};
}

void FileListBox::doItemsLayout()
{
    // Showing or hiding a scroll bar resizes the viewport; the state says that is no new layout.
    const State before = state();
    setState(ExpandingState);
    // Measured afresh with each layout, since the font or style may have changed.
    m_itemSize = {};
    QAbstractItemView::doItemsLayout(); // NOLINT(bugprone-parent-virtual-call)
    setState(before);
}

void FileListBox::updateGeometries()
{
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    const int rows = m_model->rowCount();
    // Without rows or room there is nothing to scroll, and no row to measure.
    if (geometry().isEmpty() || rows <= 0) {
        horizontal->setRange(0, 0);
        vertical->setRange(0, 0);
    } else {
        const QSize step = itemSize();
        const int height = rowHeight();
        // In 64 bits, as rows times height can exceed an int in a huge list.
        const qint64 contentsHeight = qint64(rows) * height;
        const int contentsWidth = step.width();
        // The room there would be with neither scroll bar shown, which decides whether one is
        // needed.
        const QSize area = contentsRect().marginsRemoved(viewportMargins()).size();

        // The horizontal bar scrolls by pixels, over the measured row's width.
        horizontal->setSingleStep(step.width());
        horizontal->setPageStep(viewport()->width());
        // Both bars shown as needed could otherwise take turns for ever (QTBUG-39902).
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        const bool verticalWanted = contentsHeight > area.height();
        // A vertical bar takes width away and can make the horizontal one necessary: contents of
        // 300 fit an area of 310, but not the 294 left beside a bar of 16.
        const bool horizontalWanted =
            contentsWidth > (verticalWanted ? area.width() - vertical->width() : area.width());
        if (bothAsNeeded && !horizontalWanted)
            horizontal->setRange(0, 0);
        else
            horizontal->setRange(0, contentsWidth - viewport()->width());

        // The vertical bar counts rows; a page is the rows the viewport holds whole.
        const int page = contentsHeight <= viewport()->height() ? rows + 1 : viewport()->height() / height;
        vertical->setSingleStep(1);
        vertical->setPageStep(page);
        // With 100 rows of 20 pixels in a viewport of 210, a page is 10 rows and the range 0 to
        // 90. When everything fits, rows - page is -1, and setRange() raises the maximum to the
        // minimum, 0.
        vertical->setRange(0, rows - page);
    }

    QAbstractItemView::updateGeometries(); // NOLINT(bugprone-parent-virtual-call)

    // The viewport takes its size from the bars at once, not on the next turn of the loop.
    QEvent request(QEvent::LayoutRequest);
    QAbstractScrollArea::event(&request); // NOLINT(bugprone-parent-virtual-call)
    // A bar that is switched off could still be scrolled by code or keys; an empty range prevents
    // that.
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        horizontal->setRange(0, 0);
}

int FileListBox::horizontalOffset() const
{
    const QScrollBar* horizontal = horizontalScrollBar();
    // From right to left the bar's maximum shows the start of the row, so the offset is counted
    // back from there: a value equal to the maximum gives 0.
    return isRightToLeft() ? horizontal->maximum() - horizontal->value() : horizontal->value();
}

int FileListBox::verticalOffset() const
{
    if (m_model->rowCount() == 0)
        return verticalScrollBar()->value();
    // The bar's value is a row number: 3 with rows of 20 pixels gives 60. The cap keeps a huge
    // list from overflowing the int.
    return int(std::min<qint64>(qint64(verticalScrollBar()->value()) * rowHeight(), INT_MAX));
}

void FileListBox::scrollContentsBy(int dx, int dy)
{
    // QListView's own stops the click's delayed scroll (the user scrolled meanwhile); with no row
    // positions of its own, it scrolls nothing itself.
    QListView::scrollContentsBy(0, 0);
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // The bar already holds its new value, and dy is the old value less the new one, in rows.
    // Going from row 10 to 13 gives dy = -3, before = 10 and, with rows of 20 pixels, a move of
    // -60: the contents go up.
    const int now = std::clamp(verticalScrollBar()->value(), 0, rows);
    const int before = std::clamp(now + dy, 0, rows);
    const int pixels = (before - now) * rowHeight();
    const int across = isRightToLeft() ? -dx : dx;
    // Comes before the scroll, so that areas still waiting to be repainted are adjusted to the
    // move.
    scrollDirtyRegion(across, pixels);
    viewport()->scroll(across, pixels);
}

QRect FileListBox::visualRect(const QModelIndex& index) const
{
    // An index of another model, or below the top level, has no place here and gives an empty
    // rectangle.
    if (!index.isValid() || index.model() != m_model || index.parent() != rootIndex() || index.column() != 0)
        return {};
    layOutIfPending();
    const qint64 top = qint64(index.row()) * rowHeight() - verticalOffset();
    // Rows far outside the view are held to half the int range, so that adding a height or an
    // offset does not overflow.
    return {-horizontalOffset(), int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)), rowWidth(),
            rowHeight()};
}

QModelIndex FileListBox::indexAt(const QPoint& point) const
{
    layOutIfPending();
    const QModelIndex index = row(rowAtContents(point + QPoint(horizontalOffset(), verticalOffset())));
    // rowAtContents() gives the last row also for the pixel just below it, and ignores the row's
    // right edge; the check against the real rectangle rules out both.
    if (index.isValid() && visualRect(index).contains(point))
        return index;
    return {};
}

void FileListBox::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != 0)
        return;
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        // Already wholly in view: the entry is repainted and nothing scrolls.
        viewport()->update(rect);
        return;
    }
    // An entry partly or wholly out of view goes to the nearer edge, which scrolls the least.
    if (hint == EnsureVisible && rect.top() < area.top())
        hint = PositionAtTop;
    else if (hint == EnsureVisible && rect.bottom() > area.bottom())
        hint = PositionAtBottom;
    // What is left sticks out only sideways, as a row wider than the viewport does; that does not
    // scroll the list.
    if (hint == EnsureVisible)
        return;
    // The rows that fit whole above and with the entry.
    const int at = index.row();
    // For row 25, rows of 20 pixels and a viewport of 210, shown is 10: at the bottom the value is
    // 16, so rows 16 to 25 are seen, and centred it is 20. Near the start at + 1 limits it: row 3
    // gives 4 and so the value 0. At least 1 covers a viewport lower than a row.
    const int shown = std::min(at + 1, std::max(1, area.height() / rowHeight()));
    int value = at;
    if (hint == PositionAtBottom)
        value = at - shown + 1;
    else if (hint == PositionAtCenter)
        value = at - shown / 2;
    verticalScrollBar()->setValue(value);
}

QModelIndex FileListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    const int rows = m_model->rowCount();
    const QModelIndex current = currentIndex();
    // The first key press goes to the first entry; in an empty list row(0) is invalid.
    if (!current.isValid())
        return row(0);
    const int at = current.row();
    layOutIfPending();
    const int height = rowHeight();
    const int page = viewport()->height();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return at > 0 ? row(at - 1) : current;
    case MoveDown:
    case MoveNext:
        return at + 1 < rows ? row(at + 1) : current;
    case MoveHome:
        return row(0);
    case MoveEnd:
        return row(rows - 1);
    case MovePageUp:
        // The entry a page up is the one that ends a viewport's height above the current one's
        // end: the rows that fit whole, less one, as in QListView.
        if (height >= page)
            return at > 0 ? row(at - 1) : current;
        // A viewport of 210 holds 10 whole rows of 20 pixels, so the move is 9 rows: from 25 to
        // 16. Near the top it stops at row 0.
        return row(std::max(0, at - (page / height - 1)));
    case MovePageDown:
        if (height >= page)
            return at + 1 < rows ? row(at + 1) : current;
        return row(std::min(rows - 1, at + (page / height - 1)));
    // With one column there is nowhere to go sideways, so the current entry stays.
    case MoveLeft:
    case MoveRight:
        break;
    }
    return current;
}

void FileListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    layOutIfPending();
    const QPoint offset(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    // A rectangle of one pixel stands for a point and selects the entry under it, if there is one.
    if (rect.width() == 1 && rect.height() == 1) {
        const int at = rowAtContents(rect.topLeft() + offset);
        if (at >= 0)
            selection.select(row(at), row(at));
    } else if (state() == DragSelectingState) {
        // The rectangle is in viewport coordinates; the offset turns it into the contents
        // coordinates that rowsMeeting() expects.
        const RowSpan span = rowsMeeting(rect.translated(offset));
        if (span.first <= span.last)
            selection.select(row(span.first), row(span.last));
    } else {
        // Between the entries at the two corners, as a key moves the selection with Shift.
        const int from = rowAtContents(rect.topLeft() + offset);
        const int to = rowAtContents(rect.bottomRight() + offset);
        if (from >= 0 && to >= 0)
            selection.select(row(std::min(from, to)), row(std::max(from, to)));
    }
    // Applied even when empty, because a command that includes Clear must still take the old
    // selection away.
    selectionModel()->select(selection, command);
}

QRegion FileListBox::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        // One rectangle spans the whole range from its first row to its last, so the cost does not
        // grow with the rows selected.
        const QRect rect(visualRect(row(range.top())).topLeft(),
                         visualRect(row(range.bottom())).bottomRight());
        if (area.intersects(rect))
            region += rect;
    }
    return region;
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    QRect area = event->rect().translated(horizontalOffset(), verticalOffset());
    // Mirrors the area sideways for right-to-left layouts, measured from the right edge of the
    // wider of viewport and row.
    if (isRightToLeft())
        area.moveLeft(std::max(viewport()->width(), itemSize().width()) - area.right() - 1);
    // Painting is limited to the rows the exposed area touches, whatever the length of the list.
    const RowSpan span = rowsMeeting(area);

    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    const bool alternate = alternatingRowColors();
    const int maxWidth = std::max(viewport()->width(), itemSize().width());
    for (int at = span.first; at <= span.last; ++at) {
        const QModelIndex index = row(at);
        option.rect = visualRect(index);
        option.rect.setWidth(std::min(maxWidth, option.rect.width()));
        // One option object serves all rows, so each starts again from the common state; otherwise
        // a selected row would mark those after it too.
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = m_model->flags(index).testFlag(Qt::ItemIsEnabled);
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        if (alternate) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, (at & 1) != 0);
            // The row's alternate background; the delegate paints the rest.
            const QStyle::State drawn = option.state;
            // Taken off for this call so that the row panel is drawn as background alone, then
            // restored for the delegate.
            option.state &= ~QStyle::State_Selected;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            option.state = drawn;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool FileListBox::viewportEvent(QEvent* event)
{
    // QListView paints the hovered entry as such; its record of it is private.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Noted for paintEvent(), which marks this entry as hovered. The event still goes on to
        // the base class below.
        m_hover = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void FileListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    scheduleDelayedItemsLayout();
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles); // NOLINT(bugprone-parent-virtual-call)
}

void FileListBox::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The last row is the one measured, and it may be another one now.
    m_itemSize = {};
    scheduleDelayedItemsLayout();
    QAbstractItemView::rowsInserted(parent, start, end); // NOLINT(bugprone-parent-virtual-call)
}

void FileListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Called while the rows still exist: in single selection the base class moves the current
    // entry off a row about to go. That reaches currentChanged(), which is why followChanges()
    // sets m_selecting around removals.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end); // NOLINT(bugprone-parent-virtual-call)
    // Cleared after the base class, which may have measured a row while moving the current entry.
    m_itemSize = {};
    scheduleDelayedItemsLayout();
}

// In single selection each side holds one entry at most, so the first index is enough for the
// event.
void FileListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    const QModelIndexList added = selected.indexes();
    if (!added.isEmpty())
        sendAccessibleEvent(QAccessible::SelectionAdd, added.first());
    const QModelIndexList removed = deselected.indexes();
    if (!removed.isEmpty())
        sendAccessibleEvent(QAccessible::SelectionRemove, removed.first());
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
}

void FileListBox::sendAccessibleEvent(int type, const QModelIndex& index)
{
    // Without an assistive tool listening, no event is built.
    if (!QAccessible::isActive() || !index.isValid())
        return;
    QAccessibleEvent event(this, QAccessible::Event(type));
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

QSize FileListBox::viewportSizeHint() const
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return QListView::viewportSizeHint();
    QSize size = itemSize();
    // The height of all rows together, worked out in 64 bits and capped to fit an int.
    size.setHeight(int(std::min<qint64>(qint64(rows) * size.height(), INT_MAX)));
    return size;
}

void FileListBox::startDrag(Qt::DropActions supportedActions)
{
    // QAbstractItemView's, with the image drawn from the rows shown here (the base view finds them in
    // the row positions it no longer keeps).
    QModelIndexList indexes = selectedIndexes();
    indexes.removeIf(
        [this](const QModelIndex& index) { return !m_model->flags(index).testFlag(Qt::ItemIsDragEnabled); });
    if (indexes.isEmpty())
        return;
    // Made before the image, so that a drag with nothing to carry ends here. The QDrag takes
    // ownership of it in setMimeData().
    QMimeData* carried = m_model->mimeData(indexes);
    if (!carried)
        return;
    const QRect area = viewport()->rect();
    QList<std::pair<QRect, QModelIndex>> shown;
    QRect rect;
    for (const QModelIndex& index : std::as_const(indexes)) {
        const QRect place = visualRect(index);
        // Only entries in view go into the image; all the selected ones are carried.
        if (place.intersects(area)) {
            shown.append({place, index});
            rect |= place;
        }
    }
    // Cut to the viewport sideways but not in height: a row 400 wide in a viewport of 300 gives an
    // image 300 wide, and a half-hidden row is still drawn whole.
    const QRect clipped = rect & area;
    rect.setLeft(clipped.left());
    rect.setRight(clipped.right());
    QPixmap pixmap;
    if (!shown.isEmpty()) {
        const qreal scale = devicePixelRatio();
        // Sized in device pixels, so that the image stays sharp on scaled screens: 300 by 20 at
        // scale 2 takes 600 by 40.
        pixmap = QPixmap(rect.size() * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.state |= QStyle::State_Selected;
        for (const auto& [place, index] : std::as_const(shown)) {
            // Moved from the viewport's coordinates to the image's own, which start at its top
            // left corner.
            option.rect = place.translated(-rect.topLeft());
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    // Brings the image's corner into contents coordinates, as m_pressedPosition is. Pressed at y =
    // 30 with an offset of 60, the position is 90; an entry at y = 20 becomes 80, and the hot spot
    // lies 10 pixels down the image.
    rect.adjust(horizontalOffset(), verticalOffset(), 0, 0);
    auto* drag = new QDrag(this);
    drag->setPixmap(pixmap);
    drag->setMimeData(carried);
    drag->setHotSpot(m_pressedPosition - rect.topLeft());
    Qt::DropAction dropAction = Qt::IgnoreAction;
    // The list's default action is taken if the drag supports it, then a copy; if neither is
    // supported, no action is preferred.
    if (defaultDropAction() != Qt::IgnoreAction && supportedActions.testFlag(defaultDropAction()))
        dropAction = defaultDropAction();
    else if (supportedActions.testFlag(Qt::CopyAction))
        dropAction = Qt::CopyAction;
    // The entries are copied out; nothing leaves the list.
    drag->exec(supportedActions, dropAction);
}

} // namespace chimlark
