// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "unprivileged.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

#include <sys/types.h>
#include <unistd.h>

//! What the tests of the file service and of the trash share: files read, written and listed as
//! they are on disk, the failure an operation shows, and work done in a child process.
namespace chimlark::test {

//! The unprivileged identity, for the files and processes that take it.
constexpr uid_t nobody = unprivilegedId;

//! The text the user would read for the PlatformError the operation throws; a null string when
//! it succeeds.
QString failureOf(const std::function<void()>& operation);

QByteArray native(const QString& path);

void giveToNobody(const QString& path);

//! Every entry of the directory, hidden ones included: what a failed operation may leave behind.
QStringList entriesOf(const QString& directory);

bool writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

constexpr int childCannotSetUp = 77;
constexpr int childTimedOut = -2;

//! Runs work in a forked child, for what must not touch this process (a mount namespace, a
//! permanent change of user, the trash, whose location GIO fixes at its first use); returns its
//! exit code, or childTimedOut when it did not end within the deadline (it is killed then).
int inChild(const std::function<int()>& work, int seconds = 20);

//! In a child: a fresh ext2 volume of the given size (no blocks reserved for root) loop-mounted at
//! the directory in a private mount namespace; GIO takes tmpfs for a system volume without trash.
//! Empty once mounted, else "skip: " and why not.
QString mountLoopVolume(const QString& directory, int kibibytes, bool readOnly = false);

} // namespace chimlark::test

//! Runs a child whose work returns an empty text on success, else what went wrong; fails the test
//! with that text, skips it with the text after "skip: ".
#define CHECK_IN_CHILD(work)                                                                                 \
    do {                                                                                                     \
        int pipeEnds[2];                                                                                     \
        QCOMPARE(::pipe(pipeEnds), 0);                                                                       \
        const int code = chimlark::test::inChild([&] {                                                       \
            ::close(pipeEnds[0]);                                                                            \
            const QByteArray text = QString(work()).toUtf8();                                                \
            ssize_t ignored = ::write(pipeEnds[1], text.constData(), size_t(text.size()));                   \
            Q_UNUSED(ignored);                                                                               \
            return text.isEmpty() ? 0 : text.startsWith("skip: ") ? chimlark::test::childCannotSetUp : 1;    \
        });                                                                                                  \
        ::close(pipeEnds[1]);                                                                                \
        QByteArray reported;                                                                                 \
        char buffer[4096];                                                                                   \
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)                           \
            reported.append(buffer, got);                                                                    \
        ::close(pipeEnds[0]);                                                                                \
        if (code == chimlark::test::childCannotSetUp)                                                        \
            QSKIP(reported.constData());                                                                     \
        QVERIFY2(code != chimlark::test::childTimedOut, "the operation did not end within its deadline");    \
        QVERIFY2(code == 0, reported.isEmpty() ? "the child failed" : reported.constData());                 \
    } while (false)
