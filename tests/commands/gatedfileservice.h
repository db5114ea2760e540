// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "commands/frmcopyprogress.h"
#include "services/fileservice.h"
#include "services/trash.h"

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace chimlark::test {

//! The real file service, with each copy held at its first progress report until the test
//! releases it or the copy is cancelled (bounded: ten seconds at most), so that what happens
//! meanwhile happens for sure while the copy runs. Counts the copies begun.
class GatedFileService : public FileService
{
public:
    explicit GatedFileService(std::unique_ptr<FileService> real) : m_real(std::move(real)) {}

    //! Puts a gate between the commands and the file service held in `slot`.
    static GatedFileService& insertInto(std::unique_ptr<FileService>& slot)
    {
        auto gated = std::make_unique<GatedFileService>(std::move(slot));
        GatedFileService& result = *gated;
        slot = std::move(gated);
        return result;
    }

    void copy(const QString& source, const QString& destination, CopyProgress* progress) override
    {
        ++copies;
        Gate gate(*this, progress);
        m_real->copy(source, destination, &gate);
    }
    bool isSameFile(const QString& first, const QString& second) override
    {
        return m_real->isSameFile(first, second);
    }
    void removePermanently(const QString& path) override
    {
        if (!refuseRemove.isEmpty())
            throw PlatformError(refuseRemove);
        m_real->removePermanently(path);
    }
    void rename(const QString& oldPath, const QString& newPath) override { m_real->rename(oldPath, newPath); }
    int attributes(const QString& path) override { return m_real->attributes(path); }
    void setAttributes(const QString& path, int attributes) override
    {
        m_real->setAttributes(path, attributes);
    }
    bool exists(const QString& path) override { return m_real->exists(path); }

    std::atomic<bool> held{false};     //!< hold copies at their first report
    std::atomic<bool> released{false}; //!< let a held copy go on
    std::atomic<bool> holding{false};  //!< a copy is held now
    std::atomic<int> copies{0};
    //! Set: every removal for good fails with this text, as one the system refuses.
    QString refuseRemove;

private:
    class Gate : public CopyProgress
    {
    public:
        Gate(GatedFileService& service, CopyProgress* outer) : m_service(service), m_outer(outer) {}
        void started(qint64 total, bool cancellable) override
        {
            if (m_outer)
                m_outer->started(total, cancellable);
        }
        bool advanced(qint64 copied) override
        {
            bool goOn = !m_outer || m_outer->advanced(copied);
            if (m_first && m_service.held) {
                m_service.holding = true;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (goOn && !m_service.released && std::chrono::steady_clock::now() < end) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    goOn = !m_outer || m_outer->advanced(copied);
                }
                m_service.holding = false;
            }
            m_first = false;
            return goOn;
        }

    private:
        GatedFileService& m_service;
        CopyProgress* m_outer;
        bool m_first = true;
    };

    std::unique_ptr<FileService> m_real;
};

//! The real trash, made to refuse the file as the test asks.
class RefusingTrash : public Trash
{
public:
    explicit RefusingTrash(std::unique_ptr<Trash> real) : m_real(std::move(real)) {}

    //! Puts it between the commands and the trash held in `slot`.
    static RefusingTrash& insertInto(std::unique_ptr<Trash>& slot)
    {
        auto refusing = std::make_unique<RefusingTrash>(std::move(slot));
        RefusingTrash& result = *refusing;
        slot = std::move(refusing);
        return result;
    }

    void moveToTrash(const QString& path) override
    {
        if (unavailable)
            throw TrashUnavailableError(QStringLiteral("the trash refuses it"));
        if (!failure.isEmpty())
            throw PlatformError(failure);
        m_real->moveToTrash(path);
    }

    //! The move fails as a trash that cannot take the file.
    bool unavailable = false;
    //! Set: the move fails with this text, as one the system refuses.
    QString failure;

private:
    std::unique_ptr<Trash> m_real;
};

//! The copy's progress window, once it shows.
inline frmCopyProgress* visibleCopyProgress()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<frmCopyProgress*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace chimlark::test
