// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "layout/fontunits.h"

#include <QDialog>

#include <atomic>
#include <chrono>

class QLabel;
class QProgressBar;
class QTimer;

namespace chimlark {

class CommandButton;
class FileService;

//! The progress window of a copy that takes a while: the file's name, a bar with the bytes copied
//! of the total, and Cancel. It appears only once the copy has run for showDelay(); Cancel, Escape
//! and the close box ask the copy to stop, where stopping is harmless (not while an existing file
//! is overwritten in place: there Cancel is disabled and the window stays until the end).
class frmCopyProgress : public QDialog
{
    Q_OBJECT
public:
    //! units: the interface's font units the window is laid out in; where none were measured, the
    //! window measures its own font.
    frmCopyProgress(const QString& fileName, QWidget* parent = nullptr, FontUnits units = {});
    ~frmCopyProgress() override;

    //! Copies source to destination on a worker thread while the program's windows repaint and the
    //! user's input is held off, except for this window once it shows. Returns true once the copy
    //! is complete, false when it was cancelled (nothing then was changed); rethrows its failure.
    bool copy(FileService& files, const QString& source, const QString& destination);

    QProgressBar& barProgress() const { return *m_barProgress; }
    CommandButton& cmdCancel() const { return *m_cmdCancel; }

    static std::chrono::milliseconds showDelay();
    //! For tests: how long a copy runs before its window shows.
    static void setShowDelay(std::chrono::milliseconds delay);

    void reject() override;

private:
    class Progress;

    void poll();
    //! Sizes the window for its name, its title and the counts of a file of total bytes.
    void layOut(qint64 total);

    QLabel* m_lblFileName = nullptr;
    QProgressBar* m_barProgress = nullptr;
    CommandButton* m_cmdCancel = nullptr;
    QTimer* m_poll = nullptr;
    Progress* m_progress = nullptr;
    QString m_fileName; // as shown, whole
    FontUnits m_units;
    qint64 m_laidOutFor = -1;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace chimlark
