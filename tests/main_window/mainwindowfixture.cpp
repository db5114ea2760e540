// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "services/settingsstore.h"

#include <QTest>

namespace chimlark::test {

// Runs the main window on fake services, with its paths inside the fixture's own directory. A test
// first saves the settings the window should find, then calls start(), which creates, loads and
// shows it.
MainWindowFixture::MainWindowFixture()
{
    application.path = dir.createDirectory(QStringLiteral("app"));
    application.helpFile = dir.createFile(QStringLiteral("app/Chimlark32.html"), "<html></html>");
    fakes = std::make_unique<FakeServiceSet>(dir.filePath(QStringLiteral("config")));
}

void MainWindowFixture::saveSetting(const QString& key, const QString& value)
{
    fakes->settings->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), key, value);
}

QString MainWindowFixture::savedSetting(const QString& key) const
{
    return fakes->settings->read(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), key);
}

QString MainWindowFixture::settingsFile() const
{
    // Lies under the config folder the constructor hands to the fakes, so the two must change
    // together.
    return dir.filePath(QStringLiteral("config/Chimlark32/Chimlark32.conf"));
}

frmChimlark32& MainWindowFixture::create()
{
    // On a second call the new window is built before the old one is destroyed; references
    // returned earlier then dangle.
    window = std::make_unique<frmChimlark32>(fakes->services(), application);
    return *window;
}

frmChimlark32& MainWindowFixture::start()
{
    create();
    window->Load();
    window->show();
    window->activateWindow();
    // Failing to become active only logs a warning, and the test carries on.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("main window not active");
    return *window;
}

} // namespace chimlark::test
