// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace chimlark {

//! While it lives, discards the user's input to every object of the program, as a blocking call of
//! the original platform would have it lost, and calls onEscape for a press of Escape. Qt itself
//! would only defer that input (ExcludeUserInputEvents) and deliver it afterwards.
//!
//! Input to the window `allowed` and its children still arrives, whether it comes to a widget or,
//! as real input does, first to the window's QWindow: a progress window's Cancel button stays
//! usable while everything else waits. A drag and its drop pass: a job holds the drop (JobScope).
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(std::function<void()> onEscape = {}, QWidget* allowed = nullptr);
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    void setAllowed(QWidget* allowed) { m_allowed = allowed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool isAllowed(QObject* watched) const;

private:
    std::function<void()> m_onEscape;
    QPointer<QWidget> m_allowed;
};

} // namespace chimlark
