// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/terminationsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace chimlark {

namespace {

// Carries a signal from its handler to the event loop through a pipe: the handler writes one byte,
// the notifier wakes on the read end, and readPipe emits received for each byte. The termination
// flag is separate: the handler does not set it, only requestTermination does.
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_writeEnd{-1};
std::atomic<bool> g_terminationRequested{false};

void onSignal(int signalNumber)
{
    // write may change errno under the code that was interrupted, so it is put back.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request: this one adds nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot make the pipe for termination signals");
    // Set before the handlers are installed, so the first signal already finds the pipe.
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
    // The handlers are gone by now; the notifier goes next, while the descriptor it watches is
    // still open.
    g_writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[64];
    // Drains the pipe until the non-blocking read has nothing left, so signals that arrived
    // together are all emitted.
    for (;;) {
        const ssize_t got = ::read(m_pipe[0], bytes, sizeof bytes);
        if (got > 0) {
            for (ssize_t i = 0; i < got; ++i)
                emit received(int(bytes[i]));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
}

bool terminationRequested()
{
    return g_terminationRequested.load();
}

void requestTermination()
{
    g_terminationRequested = true;
}

} // namespace chimlark
