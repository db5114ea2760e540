// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QObject>

class QSocketNotifier;

namespace chimlark {

//! SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) as a Qt signal on the thread
//! that made this object, so the program can end as its close box ends it. The handler only
//! writes the signal's number into a pipe; the rest runs in the event loop. One at a time. Made
//! after catchTerminationSignals, it tells of the signals that came since.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    //! The default actions come back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

//! Installs the handler alone, before there is an event loop or a window: a signal that comes
//! before a TerminationSignals exists waits for it, and is told of once its event loop runs. False
//! when no pipe can be had (no descriptor left); the signals then keep their default action.
bool catchTerminationSignals();

//! Set once the program has been asked to end: a running copy takes it as a cancel.
bool terminationRequested();
void requestTermination();

} // namespace chimlark
