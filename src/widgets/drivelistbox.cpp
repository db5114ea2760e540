// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/drivelistbox.h"

#include "core/filenames.h"
#include "core/paths.h"
#include "core/platformerror.h"
#include "services/volumeservice.h"
#include "widgets/accessibility.h"

#include <QStorageInfo>

namespace chimlark {

namespace {

// Lists the drives in a combo box, each entry carrying its root path as data, which is what
// identifies a drive; the text with the volume's name is for display. The drives are read on first
// use and again whenever the popup opens. m_updating is set while the list itself rebuilds or
// selects, so that Change is raised for a choice by the user or by setDrive(), but not for this
// upkeep.
QString displayName(const QString& root)
{
    const QString name = QStorageInfo(root).name();
    if (name.isEmpty() || name == root)
        return displayFileName(root);
    return QStringLiteral("%1 [%2]").arg(displayFileName(root), name);
}

} // namespace

DriveListBox::DriveListBox(VolumeService& volumes, QWidget* parent) : QComboBox(parent), m_volumes(volumes)
{
    installAccessibleRoles();
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    // The toolkit decides the drive list's height, which the items do not change.
    addItem(QStringLiteral("/"));
    setFixedHeight(sizeHint().height());
    clear();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating)
            emit Change();
    });
}

void DriveListBox::ensureListed() const
{
    if (m_listed)
        return;
    auto* self = const_cast<DriveListBox*>(this);
    self->m_listed = true;
    self->refreshDrives();
    self->selectRoot(m_volumes.driveOf(currentPath()));
}

void DriveListBox::showEvent(QShowEvent* event)
{
    ensureListed();
    QComboBox::showEvent(event);
}

QString DriveListBox::Drive() const
{
    ensureListed();
    return currentData().toString();
}

void DriveListBox::setDrive(const QString& path)
{
    ensureListed();
    const QString root = m_volumes.driveOf(path);
    if (root.isEmpty() || !m_volumes.isAvailable(root))
        throw PlatformError(toolkit_errors::deviceUnavailable(path));
    // A path elsewhere on the drive already selected changes nothing and raises no Change.
    if (root == Drive())
        return;
    // A drive that became available after the last reading has no entry yet, so the drives are
    // read again.
    if (findData(root) < 0)
        refreshDrives();
    setCurrentIndex(findData(root)); // raises Change
}

void DriveListBox::refreshDrives()
{
    m_listed = true;
    const QString selected = currentData().toString();
    // clear() sets the index to -1 and the first addItem() to 0; without the flag each would raise
    // Change though the user chose nothing.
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
    // A root that is not listed, or an empty one, falls back to the first entry.
    setCurrentIndex(index >= 0 ? index : 0);
    m_updating = false;
}

} // namespace chimlark
