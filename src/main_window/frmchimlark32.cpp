// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "main_window/frmchimlark32.h"

#include "commands/activitylog.h"
#include "commands/commandenabling.h"
#include "commands/filecommands.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/directoryscan.h"
#include "core/filenames.h"
#include "core/fileuri.h"
#include "core/folderwatch.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/platformerror.h"
#include "core/terminationsignals.h"
#include "layout/dialoglayouts.h"
#include "layout/fontunits.h"
#include "layout/mainwindowlayout.h"
#include "layout/screencentre.h"
#include "main_window/mainwindowtexts.h"
#include "main_window/windowplacement.h"
#include "services/beepservice.h"
#include "services/filefacts.h"
#include "services/helpservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "services/settingsstore.h"
#include "services/soundservice.h"
#include "widgets/accessibility.h"
#include "widgets/backgroundwork.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/errorboundary.h"
#include "widgets/filelistbox.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/frameextents.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/taborder.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"
#include "widgets/widgettexts.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace chimlark {

using namespace Qt::StringLiterals;

namespace {

const QString Application = QStringLiteral("Chimlark32");
const QString Section = QStringLiteral("StartUp");
const QString KeyTop = QStringLiteral("FormLocationTop");
const QString KeyLeft = QStringLiteral("FormLocationLeft");
const QString KeyInitDirectory = QStringLiteral("InitDirectory");
const QString KeyCopyDirectory = QStringLiteral("CopyDirectory");

// An open ends by selecting an entry, which fails in a folder without WAVE files as it does in the
// toolkit: the usual end of an open there, not worth a warning.
void logStoppedOpen(const char* step, const PlatformError& error, FileListBox& files)
{
    if (files.ListCount() == 0 && error.code() == PlatformError::Code::InvalidPropertyValue)
        qCInfo(chimlarkWindow, "%s selected nothing, no WAVE file in %s: %s", step,
               qUtf8Printable(files.Path()), qUtf8Printable(errorText(error)));
    else
        qCWarning(chimlarkWindow, "%s stopped short: %s", step, qUtf8Printable(errorText(error)));
}

QString sampleText(SoundFormat::Sample sample)
{
    using Sample = SoundFormat::Sample;
    switch (sample) {
    case Sample::Other:
        break;
    case Sample::Pcm8:
        return mainwindow_texts::Pcm8.toString();
    case Sample::Pcm16:
        return mainwindow_texts::Pcm16.toString();
    case Sample::Pcm24:
        return mainwindow_texts::Pcm24.toString();
    case Sample::Pcm32:
        return mainwindow_texts::Pcm32.toString();
    case Sample::Float32:
        return mainwindow_texts::Float32.toString();
    case Sample::Float64:
        return mainwindow_texts::Float64.toString();
    case Sample::MuLaw:
        return mainwindow_texts::MuLaw.toString();
    case Sample::ALaw:
        return mainwindow_texts::ALaw.toString();
    case Sample::ImaAdpcm:
        return mainwindow_texts::ImaAdpcm.toString();
    case Sample::MsAdpcm:
        return mainwindow_texts::MsAdpcm.toString();
    }
    return {};
}

//! The lines a hovered file's tooltip shows below its name: none where nothing is known of it.
QStringList factLines(const FileDescription& description)
{
    if (!description.known)
        return {};
    if (!description.format)
        return {mainwindow_texts::Unplayable.toString()};
    const SoundFormat& format = *description.format;
    QStringList parts{mainwindow_texts::Seconds.toString().arg(format.seconds, 0, 'f', 2),
                      mainwindow_texts::SampleRate.toString().arg(format.sampleRate)};
    // A kind without a name is left out rather than guessed.
    if (const QString sample = sampleText(format.sample); !sample.isEmpty())
        parts.append(sample);
    parts.append(mainwindow_texts::Channels.toString().arg(format.channels));
    return {parts.join(mainwindow_texts::FormatSeparator)};
}

} // namespace

frmChimlark32::frmChimlark32(Services services, ApplicationInfo application, QWidget* parent)
    : QWidget(parent), m_services(services), m_application(std::move(application))
{
    // Before anything can ask for the window's accessible object, which is then kept.
    installAccessibleRoles();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(design().caption(u"frmChimlark32"_s));
    setFont(controlFont());
    setAcceptDrops(true);
    createControls();
    describeControls();
    connectEvents();
}

frmChimlark32::~frmChimlark32() = default;

QString frmChimlark32::creditsText()
{
    return mainwindow_texts::Credits.toString().arg(QStringLiteral(CHIMLARK_VERSION));
}

const DesignTable& frmChimlark32::design()
{
    static const DesignTable table{
        {u"frmChimlark32"_s, mainwindow_texts::Caption.toString(), {2355, 1470, 7485, 5490}},
        {u"cmdExit"_s, mainwindow_texts::ExitCaption.toString(), {4515, 4725, 1380, 450}, 0},
        {u"fraWaveDirectory"_s, mainwindow_texts::WaveDirectoryCaption.toString(), {105, 315, 6210, 2850}, 1},
        {u"dirWave"_s, {}, {210, 420, 3375, 1830}, 2},
        {u"drvWave"_s, {}, {210, 2310, 3375, 315}, 3},
        {u"filWave"_s, {}, {3780, 420, 2220, 1590}, 4},
        {u"cmdWave"_s, mainwindow_texts::WaveCaption.toString(), {3780, 2205, 1695, 435}, 5},
        {u"cmdHelp"_s, mainwindow_texts::HelpCaption.toString(), {5985, 4725, 1380, 450}, 6},
        {u"lblCheckFontSize"_s, u"愛"_s, {0, 0, 7215, 270}, 7},
        {u"cmdCopy"_s, mainwindow_texts::CopyCaption.toString(), {105, 4725, 1380, 450}, 8},
        {u"fraCopyDirectory"_s, mainwindow_texts::CopyDirectoryCaption.toString(), {105, 3255, 6210, 855}, 9},
        {u"txtCopyDirectory"_s, {}, {105, 315, 4320, 435}, 10},
        {u"lblCopyRight"_s, creditsText(), {105, 5250, 6795, 195}, 11},
        {u"cmdDelete"_s, mainwindow_texts::DeleteCaption.toString(), {1575, 4725, 1380, 435}, 12},
        {u"txtMessage"_s, {}, {105, 4200, 6210, 405}, 13},
        {u"spnWave"_s, {}, {5565, 2100, 540, 750}, 14},
        {u"cmdBrowse"_s, mainwindow_texts::BrowseCaption.toString(), {4515, 315, 1590, 435}, 15},
        {u"cmdRename"_s, mainwindow_texts::RenameCaption.toString(), {3045, 4725, 1380, 450}, 16},
    };
    return table;
}

void frmChimlark32::createControls()
{
    // Design-time geometry in twips; the window's is its client area.
    const DesignTable& d = design();
    d.apply(*this, u"frmChimlark32"_s);
    setFixedSize(size());
    // The frame depends on the flags and on whether the window can be resized, both final now. The
    // window manager answers while the controls are made; Load collects the answer.
    requestFrameExtents(*this);

    m_cmdExit = new CommandButton(d.caption(u"cmdExit"_s), this);
    m_fraWaveDirectory = new Frame(d.caption(u"fraWaveDirectory"_s), this);
    m_dirWave = new DirListBox(m_services.volumes, m_fraWaveDirectory);
    m_drvWave = new DriveListBox(m_services.volumes, m_fraWaveDirectory);
    m_filWave = new FileListBox(m_fraWaveDirectory);
    m_filWave->setPattern(wavePattern());
    // The whole name, which the list may cut, then the file's facts, read only when an entry is
    // hovered.
    m_filWave->setToolTipProvider([this](const QString& name) {
        return (QStringList{displayFileName(name)} +
                factLines(m_services.facts.describe(JoinPath(m_filWave->Path(), name))))
            .join(QLatin1Char('\n'));
    });
    m_cmdWave = new CommandButton(d.caption(u"cmdWave"_s), m_fraWaveDirectory);
    m_cmdHelp = new CommandButton(d.caption(u"cmdHelp"_s), this);
    m_lblCheckFontSize = new Label(d.caption(u"lblCheckFontSize"_s), this);
    m_cmdCopy = new CommandButton(d.caption(u"cmdCopy"_s), this);
    m_fraCopyDirectory = new Frame(d.caption(u"fraCopyDirectory"_s), this);
    m_txtCopyDirectory = new TextBox(m_fraCopyDirectory);
    m_lblCopyRight = new Label(d.caption(u"lblCopyRight"_s), this);
    m_cmdDelete = new CommandButton(d.caption(u"cmdDelete"_s), this);
    m_txtMessage = new MultiLineTextBox(this);
    m_spnWave = new SpinButton(m_fraWaveDirectory);
    m_spnWave->setFont(QFont());
    m_cmdBrowse = new CommandButton(d.caption(u"cmdBrowse"_s), m_fraCopyDirectory);
    m_cmdRename = new CommandButton(d.caption(u"cmdRename"_s), this);

    const QList<std::pair<QWidget*, QString>> placed{{m_cmdExit, u"cmdExit"_s},
                                                     {m_fraWaveDirectory, u"fraWaveDirectory"_s},
                                                     {m_dirWave, u"dirWave"_s},
                                                     {m_drvWave, u"drvWave"_s},
                                                     {m_filWave, u"filWave"_s},
                                                     {m_cmdWave, u"cmdWave"_s},
                                                     {m_cmdHelp, u"cmdHelp"_s},
                                                     {m_lblCheckFontSize, u"lblCheckFontSize"_s},
                                                     {m_cmdCopy, u"cmdCopy"_s},
                                                     {m_fraCopyDirectory, u"fraCopyDirectory"_s},
                                                     {m_txtCopyDirectory, u"txtCopyDirectory"_s},
                                                     {m_lblCopyRight, u"lblCopyRight"_s},
                                                     {m_cmdDelete, u"cmdDelete"_s},
                                                     {m_txtMessage, u"txtMessage"_s},
                                                     {m_spnWave, u"spnWave"_s},
                                                     {m_cmdBrowse, u"cmdBrowse"_s},
                                                     {m_cmdRename, u"cmdRename"_s}};
    for (const auto& [control, name] : placed)
        d.apply(*control, name);
    m_lblCheckFontSize->setAutoSize(true);
    m_lblCheckFontSize->setAttribute(Qt::WA_TranslucentBackground);
    m_lblCheckFontSize->hide();
    hideFromAccessibility(*m_lblCheckFontSize);
    m_lblCopyRight->setAutoSize(true);
    d.applyTabOrder(*this);

    m_keys = new WindowKeys(this);
    m_keys->setDefaultButton(m_cmdWave);
    m_keys->setCancelButton(m_cmdRename);
    m_keys->exemptFromEnter(m_dirWave);

    m_folderWatch = new FolderWatch(this);
    m_folderWatch->setWorkRunner(runDirectoryWork);
}

void frmChimlark32::describeControls()
{
    // Buttons, frames and labels are named by their captions; the rest is named here.
    m_dirWave->setAccessibleName(mainwindow_texts::DirectoriesName.toString());
    m_dirWave->setAccessibleDescription(mainwindow_texts::DirectoriesDescription.toString());
    m_drvWave->setAccessibleName(mainwindow_texts::DrivesName.toString());
    m_drvWave->setAccessibleDescription(mainwindow_texts::DrivesDescription.toString());
    m_filWave->setAccessibleName(mainwindow_texts::FilesName.toString());
    m_filWave->setAccessibleDescription(mainwindow_texts::FilesDescription.toString());
    m_txtCopyDirectory->setAccessibleName(mainwindow_texts::CopyDirectoryName.toString());
    m_txtCopyDirectory->setAccessibleDescription(mainwindow_texts::CopyDirectoryDescription.toString());
    m_txtMessage->setAccessibleName(mainwindow_texts::MessageName.toString());
    m_txtMessage->setAccessibleDescription(mainwindow_texts::MessageDescription.toString());
    m_spnWave->setAccessibleName(mainwindow_texts::SpinName.toString());
    m_spnWave->setAccessibleDescription(mainwindow_texts::SpinDescription.toString());
    m_spnWave->upperArrow()->setAccessibleName(mainwindow_texts::PreviousFileName.toString());
    m_spnWave->lowerArrow()->setAccessibleName(mainwindow_texts::NextFileName.toString());
    m_spnWave->setPositionSource([this] {
        return SpinButton::Position{.number = m_filWave->ListIndex() + 1, .count = m_filWave->ListCount()};
    });
}

void frmChimlark32::connectEvents()
{
    m_dirWave->shareScansWith(m_filWave);
    connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmChimlark32::cmdHelp_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmChimlark32::cmdBrowse_Click);
    connect(m_drvWave, &DriveListBox::Change, this, &frmChimlark32::drvWave_Change);
    connect(m_dirWave, &DirListBox::Change, this, &frmChimlark32::dirWave_Change);
    connect(m_filWave, &FileListBox::Click, this, &frmChimlark32::filWave_Click);
    connect(m_filWave, &FileListBox::PathChange, this, &frmChimlark32::filWave_Click);
    connect(m_filWave, &FileListBox::DblClick, this, &frmChimlark32::PlayWave);
    connect(m_filWave, &FileListBox::SelectionLost, this, &frmChimlark32::filWave_Click);
    // Once the list is shown: adding a watch makes the kernel walk the folder's entries.
    connect(m_filWave, &FileListBox::PathChange, this,
            [this] { postWhenNoJob(this, [this] { m_folderWatch->setFolder(m_filWave->Path()); }); });
    connect(m_folderWatch, &FolderWatch::Changed, this, &frmChimlark32::folderChanged);
    connect(m_filWave, &FileListBox::Reading, m_folderWatch, &FolderWatch::coverChanges);
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this, [this] {
        m_rereadPending = true;
        if (m_busy > 0)
            m_followPending = true;
        else
            followDiskNow();
    });
    // The upper arrow steps up the list, the lower one down.
    connect(m_spnWave, &SpinButton::SpinUp, this, &frmChimlark32::StepPrevious);
    connect(m_spnWave, &SpinButton::SpinDown, this, &frmChimlark32::StepNext);
    connect(m_cmdWave, &QPushButton::clicked, this, &frmChimlark32::PlayWave);
    connect(m_txtCopyDirectory, &TextBox::Change, this,
            [this] { m_txtCopyDirectory->setSelStart(int(m_txtCopyDirectory->Text().size())); });
    connect(m_cmdCopy, &QPushButton::clicked, this, &frmChimlark32::cmdCopy_Click);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmChimlark32::cmdDelete_Click);
    connect(m_cmdRename, &QPushButton::clicked, this, &frmChimlark32::cmdRename_Click);
}

void frmChimlark32::Load()
{
    const SettingsValues saved = m_services.settings.readAll(Application, Section);
    m_savedTop = saved.value(KeyTop);
    m_savedLeft = saved.value(KeyLeft);
    m_savedInitDirectory = saved.value(KeyInitDirectory);
    m_savedCopyDirectory = saved.value(KeyCopyDirectory);

    measureUnits();

    if (m_filWave->ListIndex() == -1) {
        m_cmdWave->setEnabled(false);
        m_spnWave->setEnabled(false);
        m_cmdCopy->setEnabled(false);
        m_cmdDelete->setEnabled(false);
    }

    m_txtMessage->setText(QString());
    m_operationCount = 0;

    // The frame the window manager will give the window, asked for when the window was made, so
    // that the outer size and position include the frame before the window is shown.
    learnFrameExtents(*this);
    layOut();

    m_txtCopyDirectory->setText(m_savedCopyDirectory);
    placeWindow();
    const bool shown = m_showBeforeListing;
    if (shown) {
        show();
        drawBeforeListing();
    }

    // From here on the start-up stops at the first failure, which the user is not shown.
    try {
        if (m_startRequest) {
            Open(*m_startRequest);
        } else {
            restoreDirectory();
            m_filWave->setListIndex(0);
        }
    } catch (const PlatformError& error) {
        logStoppedOpen("start-up", error, *m_filWave);
    }
    // A message of the steps above waited in an event loop, where the window system may have told
    // the window, not yet shown, of another place: it stands where it was placed all the same.
    // Once shown, the window stands where the window manager (or the user) has put it since.
    if (!shown && geometry() != m_placement)
        setGeometry(m_placement);
    // Once the list shows (adding a watch makes the kernel walk the folder's entries); the path
    // change's own request, if any, is the same one.
    postWhenNoJob(this, [this] { m_folderWatch->setFolder(m_filWave->Path()); });
    m_cmdExit->setFocus(Qt::OtherFocusReason);
}

namespace {

//! Tells a waiting thread when the window paints for the first time.
class FirstPaintSignal : public QObject
{
public:
    explicit FirstPaintSignal(QWidget& window) { window.installEventFilter(this); }
    //! Waits on the calling thread, at most `limit`, for the paint.
    void wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_lock);
        m_painted.wait_for(lock, limit, [this] { return m_paint; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const std::lock_guard lock(m_lock);
            m_paint = true;
            m_painted.notify_all();
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_painted;
    bool m_paint = false;
};

} // namespace

void frmChimlark32::drawBeforeListing()
{
    // A big folder's read, started at once, slows the first frame by half at 10 million entries:
    // the reading thread and this one fault pages in the same process. A small folder is read
    // before the first frame instead, which then shows it.
    const QString folder = m_startRequest                   ? m_startRequest->directory
                           : m_savedInitDirectory.isEmpty() ? m_application.path
                                                            : m_savedInitDirectory;
    if (isSmallDirectory(folder) || !QGuiApplication::instance())
        return;
    // As a job, so that the user's input meanwhile is treated as during the read that follows. A
    // window that is never exposed (on a hidden desktop, say) waits a quarter second.
    FirstPaintSignal signal(*this);
    runInBackground([&signal] { signal.wait(std::chrono::milliseconds(250)); });
}

void frmChimlark32::setStartRequest(const OpenRequest& request)
{
    m_startRequest = request;
}

void frmChimlark32::setStartMessage(const QString& message)
{
    m_startMessage = message;
}

void frmChimlark32::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_startMessage.isEmpty())
        return;
    // After the show has gone through, so that the box stands over the window, and after the
    // folder's read when the window shows while it runs.
    postWhenNoJob(this, [this, message = std::exchange(m_startMessage, {})] {
        Busy busy(*this);
        m_services.messages.ShowMessage(message, MessageBoxService::OkExclamation);
    });
}

void frmChimlark32::Open(const OpenRequest& request)
{
    m_drvWave->setDrive(request.directory);
    m_dirWave->setPath(request.directory);
    int index = 0;
    for (int i = 0; !request.fileName.isEmpty() && i < m_filWave->ListCount(); ++i) {
        if (m_filWave->List(i) == request.fileName) {
            index = i;
            break;
        }
    }
    m_filWave->setListIndex(index);
}

frmChimlark32::Busy::~Busy()
{
    if (--m_window.m_busy == 0 && m_window.m_followPending)
        m_window.followDiskNow();
}

void frmChimlark32::FollowDisk()
{
    if (m_busy > 0) {
        m_followPending = true;
        return;
    }
    // A dialog of the window's own (help aside) holds the list still until it closes.
    if (QApplication::activeModalWidget()) {
        m_followPending = true;
        QTimer::singleShot(m_folderWatch->gatherInterval(), this, &frmChimlark32::folderChanged);
        return;
    }
    followDiskNow();
}

void frmChimlark32::folderChanged()
{
    whenNoJob(this, [this] { FollowDisk(); });
}

void frmChimlark32::followDiskNow()
{
    m_followPending = false;
    const bool reread = std::exchange(m_rereadPending, false);
    const FolderChanges changes = m_folderWatch->takeChanges();
    try {
        // The changes the watch named are looked up one by one; only F5, or a folder whose changes
        // are not all known, is read again in full.
        if (reread || changes.whole) {
            m_filWave->FollowDisk();
            // A folder moved away is no longer watched: the one now at its path is.
            m_folderWatch->setFolder(m_filWave->Path());
        } else if (changes.folder == m_filWave->Path() && !changes.names.isEmpty())
            m_filWave->followChanges(changes.names);
    } catch (const PlatformError& error) {
        // The folder went or became unreadable: the list keeps what it shows.
        if (isDirectory(m_filWave->Path()))
            qCWarning(chimlarkFolders, "folder not followed: %s", qUtf8Printable(errorText(error)));
        else
            qCInfo(chimlarkFolders, "folder gone, not followed: %s", qUtf8Printable(errorText(error)));
    }
}

void frmChimlark32::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = pathsOfUriList(event->mimeData()->data(QStringLiteral("text/uri-list")));
    // A dialog of the window's own holds it still; a job holds the drop until it ends.
    if (!QApplication::activeModalWidget() && paths.size() == 1 && isOpenablePath(paths.first())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void frmChimlark32::dropEvent(QDropEvent* event)
{
    const QStringList paths = pathsOfUriList(event->mimeData()->data(QStringLiteral("text/uri-list")));
    if (QApplication::activeModalWidget() || paths.size() != 1 || !isOpenablePath(paths.first())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Busy busy(*this);
    try {
        Open(resolveOpenPath(paths.first()));
    } catch (const PlatformError& error) {
        // As at start-up: the lists stay where the failing write left them.
        logStoppedOpen("drop", error, *m_filWave);
    }
}

void frmChimlark32::measureUnits()
{
    try {
        m_units = MeasureFontUnits(*m_lblCheckFontSize);
    } catch (const PlatformError& error) {
        // A glyph beyond the 16-bit range leaves the units at zero: the design-time geometry stays.
        qCWarning(chimlarkWindow, "font not measured: %s", qUtf8Printable(errorText(error)));
    }
}

void frmChimlark32::layOut()
{
    if (m_units.width <= 0 || m_units.height <= 0)
        return;
    MainWindowControls controls{
        .window = *this,
        .fraWaveDirectory = *m_fraWaveDirectory,
        .dirWave = *m_dirWave,
        .filWave = *m_filWave,
        .drvWave = *m_drvWave,
        .cmdWave = *m_cmdWave,
        .spnWave = *m_spnWave,
        .fraCopyDirectory = *m_fraCopyDirectory,
        .txtCopyDirectory = *m_txtCopyDirectory,
        .cmdBrowse = *m_cmdBrowse,
        .txtMessage = *m_txtMessage,
        .cmdCopy = *m_cmdCopy,
        .cmdDelete = *m_cmdDelete,
        .cmdRename = *m_cmdRename,
        .cmdExit = *m_cmdExit,
        .cmdHelp = *m_cmdHelp,
        .lblCopyRight = *m_lblCopyRight,
    };
    LayoutMainWindow(controls, m_units);
}

void frmChimlark32::placeWindow()
{
    const auto top = parseSavedCoordinate(m_savedTop);
    const auto left = parseSavedCoordinate(m_savedLeft);
    if (top && left) {
        const QRect frame(QPoint(twips::toPixels(*left), twips::toPixels(*top)),
                          twips::outerGeometry(*this).size());
        // A position saved on a larger screen, or on a monitor that has gone, is brought back
        // onto the screens there are now.
        if (const auto placed = placeOnScreens(frame, screenAreas())) {
            if (*placed == frame.topLeft()) {
                twips::setTop(*this, *top);
                twips::setLeft(*this, *left);
            } else {
                twips::setTop(*this, twips::fromPixels(placed->y()));
                twips::setLeft(*this, twips::fromPixels(placed->x()));
            }
            m_placement = geometry();
            return;
        }
    }
    centreOnScreen(*this, screenSizeTwips());
    m_placement = geometry();
}

void frmChimlark32::restoreDirectory()
{
    if (!m_savedInitDirectory.isEmpty()) {
        m_drvWave->setDrive(m_savedInitDirectory);
        m_dirWave->setPath(m_savedInitDirectory);
    } else {
        m_drvWave->setDrive(m_application.path);
        m_dirWave->setPath(withTrailingSeparator(m_application.path));
    }
}

void frmChimlark32::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

void frmChimlark32::closeOnTermination(const TerminationSignals& termination)
{
    connect(&termination, &TerminationSignals::received, this, [this] {
        // At once, so that a copy or a playback under way stops; the window closes once no job
        // runs.
        requestTermination();
        m_services.sound.stop();
        whenNoJob(this, [this] { closeWhenIdle(); });
    });
}

void frmChimlark32::closeWhenIdle()
{
    if (m_unloaded)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (m_busy == 0 && !modal) {
        close();
        return;
    }
    if (modal)
        modal->close();
    // Looked at again shortly: the command ends once its dialog or its copy has.
    QTimer::singleShot(50, this, &frmChimlark32::closeWhenIdle);
}

void frmChimlark32::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // One write for every key: each write is a whole new file.
    SettingsValues values;
    if (windowsCanBePlaced()) {
        values.insert(KeyTop, formatSavedCoordinate(twips::Top(*this)));
        values.insert(KeyLeft, formatSavedCoordinate(twips::Left(*this)));
    } else {
        // The compositor placed the window and does not say where: what it reports is no position.
        values.insert(KeyTop, m_savedTop);
        values.insert(KeyLeft, m_savedLeft);
    }
    values.insert(KeyInitDirectory, m_dirWave->Path());
    values.insert(KeyCopyDirectory, m_txtCopyDirectory->Text());
    m_services.settings.saveAll(Application, Section, values);
    emit Unloaded();
}

void frmChimlark32::drvWave_Change()
{
    Busy busy(*this);
    changeDrive(*m_dirWave, m_drvWave->Drive(), m_services.messages);
}

void frmChimlark32::dirWave_Change()
{
    try {
        m_filWave->setPath(m_dirWave->Path());
    } catch (const PlatformError& error) {
        // The directory became unreadable in between: the file list keeps what it shows.
        qCWarning(chimlarkFolders, "file list not moved: %s", qUtf8Printable(errorText(error)));
    }
}

void frmChimlark32::filWave_Click()
{
    Busy busy(*this);
    showingErrors(m_services.messages, [this] { UpdateCommandsForSelection(); });
    m_spnWave->positionMayHaveChanged();
}

void frmChimlark32::UpdateCommandsForSelection()
{
    chimlark::UpdateCommandsForSelection(*this);
}

bool frmChimlark32::focusNextPrevChild(bool next)
{
    if (m_holdingFocus)
        return true;
    return QWidget::focusNextPrevChild(next);
}

void frmChimlark32::PlayWave()
{
    // Disabling the focused control would push the focus on to the next one, and a screen reader
    // would name that and then the control again once it took the focus back: it stays, disabled
    // until the sound has ended, so that holding a key on the spin control keeps stepping. (A
    // message box in between can still take it; it comes back below.)
    const QPointer<QWidget> focused = QApplication::focusWidget();
    Busy busy(*this);
    m_services.pointer.SetBusyPointer(PointerService::Hourglass);
    m_holdingFocus = true;
    m_cmdWave->setEnabled(false);
    m_spnWave->setEnabled(false);
    m_holdingFocus = false;
    if (m_filWave->ListIndex() == -1) {
        m_services.messages.ShowMessage(mainwindow_texts::NoFileSelected.toString(),
                                        MessageBoxService::OkCancelQuestion,
                                        mainwindow_texts::NoFileSelectedTitle.toString());
    } else {
        const QString path = JoinPath(m_dirWave->Path(), m_filWave->List(m_filWave->ListIndex()));
        // A job: the windows repaint but take no input meanwhile, except Escape, which stops it.
        const JobScope job([this] { m_services.sound.stop(); });
        m_services.sound.play(path);
    }
    m_cmdWave->setEnabled(true);
    m_spnWave->setEnabled(true);
    m_services.pointer.SetBusyPointer(PointerService::Default);
    if (focused && focused->isEnabled() && focused->window() == this &&
        QApplication::focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void frmChimlark32::StepNext()
{
    Busy busy(*this);
    showingErrors(m_services.messages, [this] {
        ++m_fileIndex;
        if (m_fileIndex < m_filWave->ListCount()) {
            m_filWave->setListIndex(m_fileIndex);
            PlayWave();
            return;
        }
        m_services.beep.beep();
        m_fileIndex = m_filWave->ListCount() - 1;
    });
}

void frmChimlark32::StepPrevious()
{
    Busy busy(*this);
    showingErrors(m_services.messages, [this] {
        --m_fileIndex;
        if (m_fileIndex < 0) {
            m_services.beep.beep();
            m_fileIndex = 0;
            return;
        }
        // A copy of the last entry leaves FileIndex past the end: step back onto the last entry.
        if (m_fileIndex >= m_filWave->ListCount()) {
            if (m_filWave->ListCount() == 0) {
                m_services.beep.beep();
                m_fileIndex = -1;
                return;
            }
            m_fileIndex = m_filWave->ListCount() - 1;
        }
        m_filWave->setListIndex(m_fileIndex);
        PlayWave();
    });
}

void frmChimlark32::cmdHelp_Click()
{
    m_services.help.show(this, m_application.helpFile, HelpService::HELP_CONTEXT, 1000);
}

void frmChimlark32::cmdBrowse_Click()
{
    Busy busy(*this);
    showCopyDirectoryDialog(*m_txtCopyDirectory, m_units, m_services, this);
}

QString frmChimlark32::browsedDirectory() const
{
    return m_dirWave->Path();
}

int frmChimlark32::selectedEntry() const
{
    return m_filWave->ListIndex();
}

int frmChimlark32::entryCount() const
{
    return m_filWave->ListCount();
}

QString frmChimlark32::entryName(int index) const
{
    return m_filWave->List(index);
}

void frmChimlark32::selectEntry(int index)
{
    m_filWave->setListIndex(index);
}

void frmChimlark32::rereadEntries()
{
    m_filWave->Refresh();
}

void frmChimlark32::dropGoneEntries()
{
    m_filWave->FollowDisk();
}

QString frmChimlark32::copyDestination() const
{
    return m_txtCopyDirectory->Text();
}

void frmChimlark32::focusCopyDestination()
{
    m_txtCopyDirectory->setFocus(Qt::OtherFocusReason);
}

void frmChimlark32::appendLog(const QString& entry)
{
    AppendLogLine(*m_txtMessage, entry);
}

void frmChimlark32::setCommandEnabled(Command command, bool enabled)
{
    switch (command) {
    case Command::Wave:
        m_cmdWave->setEnabled(enabled);
        break;
    case Command::Copy:
        m_cmdCopy->setEnabled(enabled);
        break;
    case Command::Delete:
        m_cmdDelete->setEnabled(enabled);
        break;
    case Command::Rename:
        m_cmdRename->setEnabled(enabled);
        break;
    case Command::Step:
        m_spnWave->setEnabled(enabled);
        break;
    }
}

void frmChimlark32::cmdCopy_Click()
{
    Busy busy(*this);
    CopyCommand(*this);
}

void frmChimlark32::cmdDelete_Click()
{
    Busy busy(*this);
    DeleteCommand(*this);
}

void frmChimlark32::cmdRename_Click()
{
    Busy busy(*this);
    RenameCommand(*this);
}

} // namespace chimlark
