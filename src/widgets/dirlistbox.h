// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QIcon>
#include <QTreeWidget>

#include <future>

namespace chimlark {

class FileListBox;
class VolumeService;

//! The directory list: the ancestors of Path, Path itself (open) and its subdirectories.
//! Activating an entry (double-click or Enter) makes it the Path. Change is raised whenever Path
//! changes.
class DirListBox : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DirListBox(VolumeService& volumes, QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    //! Fails with PlatformError when the directory does not exist or cannot be read; the list
    //! then stays where it was.
    void setPath(const QString& path);
    //! Path = a drive's designation: selects that drive's current directory.
    void setPathToDrive(const QString& root);

    //! The path of entry i (0 the top ancestor), escaped bytes kept; the list shows them as text.
    QStringList entries() const;

    //! The list whose files each change of Path reads in the same pass as the subdirectories: it
    //! is offered them for the load that Change leads to.
    void shareScansWith(FileListBox* files) { m_files = files; }

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void display(const QString& path, const QStringList& subdirectories);
    void activate(QTreeWidgetItem* item);
    //! The list is read when it is first needed, not when it is made: the start-up may choose
    //! another folder.
    void ensureLoaded() const;

    VolumeService& m_volumes;
    QString m_path;
    //! The style's folder icons, made once: the style reads them from files each time.
    QIcon m_openIcon;
    QIcon m_closedIcon;
    FileListBox* m_files = nullptr;
    bool m_loaded = false;
    //! The image readers' first look at their plugins, made on a worker thread by the first list of
    //! the process while the window is still being made; the icons then load at once.
    std::future<void> m_readersReady;
};

} // namespace chimlark
