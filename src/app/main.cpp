#include "appstate.h"
#include "frmchimlark32.h"
#include "inisettingsstore.h"
#include "posixfileservice.h"
#include "qtsoundservice.h"
#include "translations.h"
#include "volumeservice.h"
#include "widgetservices.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A write past the file-size limit fails as an error instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chimlark32"));
    QApplication::setApplicationVersion(QStringLiteral(CHIMLARK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("chimlark32"));

    // The interface is Japanese whatever the user's locale, Qt's own buttons included.
    chimlark::installJapaneseQtTranslations();

    chimlark::IniSettingsStore settings;
    chimlark::PosixFileService files;
    chimlark::WidgetBeepService beep;
    chimlark::QtSoundService sound(beep);
    chimlark::BrowserHelpService help;
    chimlark::WidgetMessageBoxService messages;
    chimlark::WidgetPointerService pointer;
    chimlark::SystemVolumeService volumes;
    chimlark::AppState state;

    chimlark::frmChimlark32 window(state, {settings, files, sound, help, messages, beep, pointer, volumes});
    QObject::connect(&window, &chimlark::frmChimlark32::Unloaded, &app, &QApplication::quit);
    window.Load();
    window.show();
    return QApplication::exec();
}
