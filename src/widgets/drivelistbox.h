// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QComboBox>

namespace chimlark {

class VolumeService;

//! The list of drives. Drive reads as the selected drive's root. Writing a path selects the
//! drive that holds it; a drive that is not available fails. Change is raised when the selected
//! drive changes, by the user or by a write.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(VolumeService& volumes, QWidget* parent = nullptr);

    QString Drive() const;
    void setDrive(const QString& path);

    //! Reads the drives again, keeping the selection.
    void refreshDrives();

    void showPopup() override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    void Change();

private:
    void selectRoot(const QString& root);
    //! The drives are listed when first needed, not when the list is made.
    void ensureListed() const;

    VolumeService& m_volumes;
    bool m_updating = false;
    bool m_listed = false;
};

} // namespace chimlark
