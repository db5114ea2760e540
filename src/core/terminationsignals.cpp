// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/terminationsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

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

// Made once for the process, by the first catchTerminationSignals.
int g_pipe[2] = {-1, -1};

} // namespace

bool catchTerminationSignals()
{
    if (g_writeEnd.load() >= 0)
        return true;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_writeEnd = g_pipe[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Without a pipe (no descriptor left) the signals keep their default action: they end the
    // program at once, unsaved, but it runs.
    if (!catchTerminationSignals()) {
        qWarning("termination signals cannot be caught: no pipe (%s)", std::strerror(errno));
        return;
    }
    m_pipe[0] = g_pipe[0];
    m_pipe[1] = g_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    // A signal that came before this object is in the pipe already: the notifier tells of it
    // once the event loop runs.
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
    if (m_notifier == nullptr)
        return;
    g_writeEnd = -1;
    delete m_notifier;
    // The pipe stays for a later catchTerminationSignals; what it holds is dropped.
    unsigned char bytes[64];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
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
