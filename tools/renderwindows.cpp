// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Renders the three windows to PNG files, as a person would see them, for the README and for
// checking the layout by eye. Usage: chimlark-render <output directory> <directory with WAVE files>
#include "app/translations.h"
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/paths.h"
#include "main_window/frmchimlark32.h"
#include "media/trash.h"
#include "media/widgetbeepservice.h"
#include "services/filefacts.h"
#include "services/soundservice.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

//! Nothing is played while rendering.
class SilentSound : public chimlark::SoundService
{
public:
    void play(const QString&) override {}
    void stop() override {}
};

//! Nothing is hovered while rendering.
class NoFacts : public chimlark::FileFacts
{
public:
    chimlark::FileDescription describe(const QString&) override { return {}; }
};

class NoHelp : public chimlark::HelpService
{
public:
    void show(QWidget*, const QString&, int, int) override {}
};

// Showing the widget and running the pending events first lets layout and polish finish before
// `grab()` paints it into a pixmap. The image format follows the suffix of `path`, and a failed
// write gives false.
bool save(QWidget& widget, const QString& path)
{
    widget.show();
    QApplication::processEvents();
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before `QApplication` is constructed, which is when the platform plugin is chosen.
    // A value already set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Counted after `QApplication` has taken out the options it knows, such as `-platform`, so
    // only the program's own arguments remain.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output directory> <directory with WAVE files>\n", argv[0]);
        return 2;
    }
    chimlark::installJapaneseQtTranslations();

    // Relative arguments are resolved against the current directory: `out` started from `/home/u`
    // becomes `/home/u/out`.
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString waves = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    // `QPixmap::save` does not create missing directories.
    QDir().mkpath(output);

    // A settings store of its own, so that the user's settings are neither read nor written.
    QTemporaryDir config;
    chimlark::IniSettingsStore settings(config.path());
    // Both values are stored before the window is constructed, so they are in place whenever it
    // reads them.
    settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("InitDirectory"),
                  waves);
    settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("CopyDirectory"),
                  QDir::homePath() + QStringLiteral("/keep"));
    chimlark::PosixFileService files;
    chimlark::GioTrash trash;
    SilentSound sound;
    NoHelp help;
    chimlark::WidgetMessageBoxService messages;
    chimlark::WidgetBeepService beep;
    chimlark::WidgetPointerService pointer;
    chimlark::SystemVolumeService volumes;
    NoFacts facts;
    // Everything listed here is declared before the window and so is destroyed after it.
    chimlark::Services services{settings, files, trash, sound, help, messages, beep, pointer, volumes, facts};

    chimlark::frmChimlark32 window(services);
    window.Load();
    // Sample text only: no file is copied, deleted or renamed for it. `%1` takes the copy
    // directory, so `/home/u/keep` would appear in the first line.
    window.txtMessage().setText(
        QStringLiteral("1 / take1.wav を %1 にコピーしました\r\n2 / take2.wav を削除しました\r\n"
                       "2 / take10.wav に改名しました")
            .arg(window.txtCopyDirectory().Text()));
    bool ok = save(window, output + QStringLiteral("/main-window.png"));

    {
        // The block ends this dialog before the next one is built and while its parent window
        // still exists.
        chimlark::frmFileRename rename(chimlark::withTrailingSeparator(waves), window.filWave().List(0),
                                       window.fontUnits(), services, &window);
        // `save` stands left of `&&` so that it runs even after an earlier failure: true && false
        // keeps `ok` false, yet this picture is written.
        ok = save(rename, output + QStringLiteral("/rename-dialog.png")) && ok;
    }
    {
        chimlark::frmCopyDirectory copy(window.txtCopyDirectory(), window.fontUnits(), services, &window);
        ok = save(copy, output + QStringLiteral("/copy-directory-dialog.png")) && ok;
    }
    // 1 means at least one picture failed; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
