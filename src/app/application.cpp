// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/application.h"

#include "app/commandline.h"
#include "app/deferredmedia.h"
#include "app/displayplatform.h"
#include "app/resourcelimits.h"
#include "app/translations.h"
#include "core/terminationsignals.h"
#include "main_window/frmchimlark32.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

QByteArrayList argumentsOf(int argc, char** argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

namespace chimlark {

namespace {

//! Opens the media module in the background once the window has painted for the first time, so
//! that its libraries never delay the window; the first sound made before then waits for them.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget& window, DeferredBeepService& beep, DeferredSoundService& sound)
        : QObject(&window), m_beep(beep), m_sound(sound)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // Once open, the services are made here, on the GUI thread; the warning sound then
                // connects to the sound server, sparing the first beep the wait.
                MediaLoader::instance().openInBackground(this, [this] {
                    m_beep.prepare();
                    m_sound.prepare();
                });
            });
        }
        return false;
    }

private:
    DeferredBeepService& m_beep;
    DeferredSoundService& m_sound;
};

} // namespace

int runApplication(int argc, char** argv)
{
    // A write past the file-size limit fails as an error instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // Every answer that needs no window comes before the toolkit looks for a display.
    const CommandLine commandLine = parseCommandLine(withoutToolkitOptions(argumentsOf(argc, argv)));
    if (commandLine.action == CommandLine::Help) {
        print(stdout, helpText());
        return 0;
    }
    if (commandLine.action == CommandLine::Version) {
        print(stdout, versionText());
        return 0;
    }
    if (commandLine.action == CommandLine::Misuse) {
        print(stderr, commandLine.message + QLatin1Char('\n') + helpText());
        return 2;
    }
    if (!commandLine.message.isEmpty())
        print(stderr, commandLine.message + QLatin1Char('\n'));

    // Far too little to run is told at once, where Qt would wait for ever.
    if (const QString missing = missingResources(); !missing.isEmpty()) {
        print(stderr, QStringLiteral("chimlark32: ") + missing + QLatin1Char('\n'));
        return 1;
    }

    // From here on a logout, a closed terminal or Ctrl+C waits for the window, which then ends
    // as its close box ends it, however early the signal came.
    if (!catchTerminationSignals())
        print(stderr, QStringLiteral("chimlark32: termination signals cannot be caught (no pipe)\n"));

    chooseDisplayPlatform();
    std::optional<DisplayConnectionGuard> noDisplay(std::in_place, noDisplayText());
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Chimlark32"));
    QApplication::setApplicationVersion(QStringLiteral(CHIMLARK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("chimlark32"));
    if (const QString missing = reservePoolThreads(); !missing.isEmpty()) {
        print(stderr, QStringLiteral("chimlark32: ") + missing + QLatin1Char('\n'));
        // Not through the destructors: Qt's pool would wait for the threads that never came.
        std::fflush(nullptr);
        std::_Exit(1);
    }

    // The interface is Japanese whatever the user's locale, Qt's own buttons included.
    installJapaneseQtTranslations();

    IniSettingsStore settings;
    PosixFileService files;
    DeferredTrash trash;
    DeferredBeepService beep;
    DeferredSoundService sound(beep);
    BrowserHelpService help;
    WidgetMessageBoxService messages;
    WidgetPointerService pointer;
    SystemVolumeService volumes;
    DeferredFileFacts facts;

    frmChimlark32 window({settings, files, trash, sound, help, messages, beep, pointer, volumes, facts});
    startWindowAsAsked(window, commandLine);
    QObject::connect(&window, &frmChimlark32::Unloaded, &app, &QApplication::quit);
    // A logout, a closed terminal or Ctrl+C ends the program as its close box does.
    TerminationSignals termination;
    window.closeOnTermination(termination);
    // The window draws before a big folder has been read.
    new AfterFirstPaint(window, beep, sound);
    window.setShowBeforeListing(true);
    window.Load();
    const int status = QApplication::exec();
    // The settings are on disk, and no file operation runs any more: each ends within its handler,
    // before the event loop can return. What is left is memory, which ending the process frees at
    // once; the destructors would free a big folder's list entry by entry, for seconds.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace chimlark
