// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "fakeservices.h"
#include "main_window/frmchimlark32.h"
#include "testdir.h"

#include <memory>

namespace chimlark::test {

//! A main window over a temporary tree: app/ is the program's directory, config/ holds the
//! settings, and the rest is free for the test.
struct MainWindowFixture
{
    MainWindowFixture();

    //! Writes a setting the next window reads at start-up.
    void saveSetting(const QString& key, const QString& value);
    QString savedSetting(const QString& key) const;
    QString settingsFile() const;

    //! Builds the window (not yet loaded).
    frmChimlark32& create();
    //! Builds, loads and shows the window.
    frmChimlark32& start();

    TestDir dir;
    ApplicationInfo application;
    std::unique_ptr<FakeServiceSet> fakes;
    std::unique_ptr<frmChimlark32> window;
};

} // namespace chimlark::test
