/*
 * Fills a combo box with the drives VolumeService reports, keeping each root path as item data
 * behind a readable label. Rebuilding the list moves the current index, so that code sets
 * m_updating, and the index handler emits Change only while it is clear. Opening the popup, or
 * setting a drive that is not listed, rebuilds the list first.
 */
#include "drivelistbox.h"

#include "filenames.h"
#include "paths.h"
#include "platformerror.h"
#include "volumeservice.h"

#include <QStorageInfo>

namespace chimlark {

namespace {

// A volume named "MUSIC" at "/media/usb" shows as "/media/usb [MUSIC]".
QString displayName(const QString& root)
{
    const QStorageInfo info(root);
    const QString name = info.name();
    if (name.isEmpty() || name == root)
        return displayFileName(root);
    return QStringLiteral("%1 [%2]").arg(displayFileName(root), name);
}

} // namespace

DriveListBox::DriveListBox(VolumeService& volumes, QWidget* parent) : QComboBox(parent), m_volumes(volumes)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    refreshDrives();
    selectRoot(m_volumes.driveOf(currentPath()));
    // The toolkit decides the drive list's height.
    setFixedHeight(sizeHint().height());
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating)
            emit Change();
    });
}

QString DriveListBox::Drive() const
{
    return currentData().toString();
}

void DriveListBox::setDrive(const QString& path)
{
    const QString root = m_volumes.driveOf(path);
    // Tested before the comparison with the current drive, so choosing that drive again still
    // throws once it is unavailable.
    if (root.isEmpty() || !m_volumes.isAvailable(root))
        throw PlatformError(toolkit_errors::deviceUnavailable(path));
    if (root == Drive())
        return;
    if (findData(root) < 0)
        refreshDrives();
    setCurrentIndex(findData(root)); // raises Change
}

void DriveListBox::refreshDrives()
{
    // Read before clear(), which empties the current data.
    const QString selected = Drive();
    m_updating = true;
    clear();
    for (const QString& root : m_volumes.drives())
        addItem(displayName(root), root);
    const int index = findData(selected);
    if (index >= 0) {
        setCurrentIndex(index);
    } else if (!selected.isEmpty()) {
        // A drive that went away stays shown as selected until another is chosen.
        addItem(displayFileName(selected), selected);
        setCurrentIndex(count() - 1);
    }
    m_updating = false;
}

void DriveListBox::showPopup()
{
    refreshDrives();
    QComboBox::showPopup();
}

void DriveListBox::selectRoot(const QString& root)
{
    m_updating = true;
    const int index = findData(root);
    // A root that is not listed falls back to the first entry, without emitting Change.
    setCurrentIndex(index >= 0 ? index : 0);
    m_updating = false;
}

} // namespace chimlark
