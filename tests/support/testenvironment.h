// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>

namespace chimlark::test {

//! A fixed environment for every test: offscreen windows, 96 DPI, UTF-8, a private home for the
//! desktop's data (the trash among it) so that no test touches the user's own.
inline void prepareEnvironment(const QString& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qputenv("LC_ALL", "C.UTF-8");
    // Qt's test mode puts the desktop's data (the trash among it) under $HOME/.qttest.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    // A write past RLIMIT_FSIZE fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace chimlark::test

//! The main of a test run in that environment, with an application object of the given class.
#define CHIMLARK_TEST_MAIN_WITH(ApplicationClass, TestClass)                                                 \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        chimlark::test::prepareEnvironment(home.path());                                                     \
        ApplicationClass app(argc, argv);                                                                    \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#define CHIMLARK_CORE_TEST_MAIN(TestClass) CHIMLARK_TEST_MAIN_WITH(QCoreApplication, TestClass)
