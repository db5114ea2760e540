// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The program as it is installed, driven as a user drives it: its launcher started with a home of
// its own, keys and clicks through the X server at the places its layout puts the controls, what it
// shows read from the X server, what it does read from the disk and from the sound server's sink.
#include "desktopsupport.h"
#include "layout/fontunits.h"
#include "main_window/frmchimlark32.h"
#include "shippedprogram.h"
#include "soundfiles.h"
#include "system/inisettingsstore.h"
#include "testdir.h"
#include "testmain.h"
#include "wavebytes.h"
#include "widgets/fonts.h"
#include "widgets/frameextents.h"
#include "widgets/label.h"
#include "widgets/twips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace chimlark;
using namespace std::chrono_literals;
using chimlark::test::measureSounding;
using chimlark::test::ProgramVolume;
using chimlark::test::serverSilence;
using chimlark::test::ShippedProgram;
using chimlark::test::SinkMonitor;
using chimlark::test::Sounding;
using chimlark::test::TestDir;
using chimlark::test::waitUntil;
using chimlark::test::XServer;

namespace {

constexpr unsigned keyAltL = 0xffe9, keyControlL = 0xffe3, keyReturn = 0xff0d, keyEscape = 0xff1b,
                   keyTab = 0xff09, keyDown = 0xff54, keyA = 0x61, keyC = 0x63, keyN = 0x6e, keyW = 0x77,
                   keyX = 0x78;

const QString Application = QStringLiteral("Chimlark32");
const QString Section = QStringLiteral("StartUp");
const QString OverwriteTitle = QStringLiteral("Chimlark:ファイル上書きの確認");
const QString DeleteTitle = QStringLiteral("Chimlark:ファイル削除の確認");
const QString ProgressTitle = QStringLiteral("Chimlark:ファイルのコピー");
const QString RenameTitle = QStringLiteral("ＷＡＶファイルの改名");
const QString CopyDirectoryTitle = QStringLiteral("コピー先ディレクトリの設定");
const QString DriveErrorTitle = QStringLiteral("Chimlark：ドライブ選択のエラー");
const QString HelpTitle = QStringLiteral("Chimlark32 ヘルプ");
const QString DefaultTitle = QStringLiteral("Chimlark32");

//! The entries of a folder, hidden ones too, sorted.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

//! A file of the size with no data written: the copy reads it as zeros.
bool makeSparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

//! A file of the size, every byte written: a copy of it moves them all, where a sparse file's holes
//! are copied at once.
bool makeFilledFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1024 * 1024, 'x');
    for (qint64 done = 0; done < size; done += block.size())
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - done)) <= 0)
            return false;
    return true;
}

//! The layout units the program measures, measured the same way.
FontUnits measuredUnits()
{
    QWidget holder;
    Label glyph(QString(), &holder);
    glyph.setAutoSize(true);
    return MeasureFontUnits(glyph);
}

//! Where the controls of the main window are on the screen: their design in the measured units,
//! from the origin of the window's own area.
class MainWindowPlaces
{
public:
    MainWindowPlaces(XServer& x, unsigned long window)
    {
        const FontUnits units = measuredUnits();
        m_w = units.width;
        m_h = units.height;
        m_creditsHeight = twips::fromPixels(QFontMetrics(controlFont()).height());
        m_client = x.clientRect(window).value_or(QRect());
        // The height the layout gave the window: a frame taller than the reference one adds to it.
        const int frameHeight = x.outerRect(window).value_or(QRect()).height() - m_client.height();
        m_outerHeight =
            twips::fromPixels(m_client.height() + std::min(frameHeight, ReferenceFrameSize.height()));
    }

    //! The command buttons, left to right: コピー, 削除, 改名, 終了, ﾍﾙﾌﾟ.
    enum Button
    {
        Copy,
        Delete,
        Rename,
        Exit,
        Help
    };
    QPoint button(Button button) const
    {
        const double width = (32 * m_w - 3 * m_w) / 5;
        return at(m_w + int(button) * (width + 0.5 * m_w) + width / 2, rowTop() + m_h);
    }
    QPoint browse() const { return at(m_w + 25.5 * m_w + 3 * m_w, copyFrameTop() + m_h + 0.75 * m_h); }
    QPoint log() const { return at(17 * m_w, rowTop() - 2 * m_h); }
    //! The first entry of the file list.
    QPoint firstFile() const { return at(14 * m_w, 1.5 * m_h + twips::fromPixels(10)); }

private:
    // The window's outer height is the credits' bottom plus 2 H; the buttons stand 0.5 H above
    // the credits and are 2 H high.
    double rowTop() const { return m_outerHeight - 2 * m_h - m_creditsHeight - 0.5 * m_h - 2 * m_h; }
    double copyFrameTop() const { return rowTop() - 0.5 * m_h - 3 * m_h - 0.5 * m_h - 3.5 * m_w; }
    QPoint at(double left, double top) const
    {
        return m_client.topLeft() + QPoint(twips::toPixels(left), twips::toPixels(top));
    }

    double m_w = 0;
    double m_h = 0;
    double m_creditsHeight = 0;
    double m_outerHeight = 0;
    QRect m_client;
};

} // namespace

class JourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyIntoAnEmptyFolder();
    void copyAsksBeforeOverwriting();
    void copyCancelled_data();
    void copyCancelled();
    void inPlaceOverwriteRunsToTheEnd();
    void deleteToTheTrashAndRestore();
    void deleteReadOnlyFileAsks();
    void deleteOnReadOnlyVolumeShowsTheError();
    void deleteForGoodWithoutTrash();
    void renameThroughItsDialog();
    void copyDestinationDialog();
    void helpWindowKeepsItsPlace();
    void driveErrorAtStartKeepsThePosition_data();
    void driveErrorAtStartKeepsThePosition();
    void tooltipWithoutMediaModule();
    void stepsPlayEachFileWhole();
    void emptyOrOpenDataChunkPlays_data();
    void emptyOrOpenDataChunkPlays();
    void misuseWithoutDisplay();
    void theWindowHoldsItsLayout();
    void aMovedWindowIsSavedWhereItStands();
    void unopenablePathIsShown();

private:
    //! Writes the settings the program starts with.
    void setSetting(const QString& key, const QString& value);
    QString setting(const QString& key);
    //! Starts the program and waits for its main window to have the focus.
    unsigned long startProgram(const QStringList& arguments = {});
    //! What Ctrl+C copies once the action has selected it.
    QString copiedText(const std::function<void()>& copy, const std::function<bool(const QString&)>& wanted);
    //! The lines of the activity log, read as a user reads them: select all and copy.
    QStringList logLines(unsigned long mainWindow);
    //! The message box of the program with that title, owned by the window; 0 by the deadline.
    unsigned long waitForMessageBox(const QString& title, unsigned long owner,
                                    std::chrono::milliseconds timeout = 10s);
    //! Waits, as a user does, until the pointer over the window is no longer the hourglass: the
    //! program takes input again.
    bool waitUntilIdle(unsigned long mainWindow);
    //! The Cancel button of the copy's progress window.
    QPoint progressCancel(unsigned long progress);
    //! The window manager's close box of the window.
    QPoint closeBox(unsigned long window);
    void click(MainWindowPlaces::Button button, unsigned long mainWindow);
    //! Closes the program with its exit button and waits for it to end.
    void exitProgram(unsigned long mainWindow);

    XServer m_x;
    SinkMonitor m_monitor;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<ShippedProgram> m_program;
};

void JourneyTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_x.isOpen(), "no X server");
}

void JourneyTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_program = std::make_unique<ShippedProgram>(m_x, m_dir->path());
}

void JourneyTest::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

void JourneyTest::setSetting(const QString& key, const QString& value)
{
    IniSettingsStore(m_dir->filePath(QStringLiteral("config"))).save(Application, Section, key, value);
}

QString JourneyTest::setting(const QString& key)
{
    return IniSettingsStore(m_dir->filePath(QStringLiteral("config"))).read(Application, Section, key);
}

unsigned long JourneyTest::startProgram(const QStringList& arguments)
{
    if (!m_program->start(arguments))
        return 0;
    return m_program->waitForMainWindow();
}

QString JourneyTest::copiedText(const std::function<void()>& copy,
                                const std::function<bool(const QString&)>& wanted)
{
    // A click that comes while the window takes the focus back from a closing dialog can lose the
    // focus to the control that had it before: the user tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_x.clearClipboard();
        copy();
        if (!waitUntil([&] { return m_x.clipboardOwner() != 0; }, 2s))
            continue;
        const std::optional<QString> text = m_x.clipboardText(5s);
        if (text && wanted(*text))
            return *text;
    }
    return {};
}

QStringList JourneyTest::logLines(unsigned long mainWindow)
{
    const MainWindowPlaces places(m_x, mainWindow);
    if (!m_program->waitForFocus(mainWindow) || !waitUntilIdle(mainWindow))
        return {QStringLiteral("(the main window does not take input)")};
    // Each line starts with the count.
    static const QRegularExpression counted(QStringLiteral("^[0-9]+ / "));
    const QString text = copiedText(
        [&] {
            m_x.click(places.log());
            m_x.tap(keyA, {keyControlL});
            m_x.tap(keyC, {keyControlL});
        },
        [](const QString& copied) { return counted.match(copied).hasMatch(); });
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

unsigned long JourneyTest::waitForMessageBox(const QString& title, unsigned long owner,
                                             std::chrono::milliseconds timeout)
{
    const unsigned long box = m_program->waitForWindow(title, timeout);
    if (box == 0 || m_x.transientFor(box) != owner || !m_program->waitForFocus(box))
        return 0;
    return box;
}

QPoint JourneyTest::progressCancel(unsigned long progress)
{
    // At the bottom right, ending where the bar ends, W inside the window's outer width; 6 W by
    // 2 H, 4.3 H from the top.
    const FontUnits units = measuredUnits();
    const QRect client = m_x.clientRect(progress).value_or(QRect());
    const double outerWidth = twips::fromPixels(m_x.outerRect(progress).value_or(QRect()).width());
    return client.topLeft() +
           QPoint(twips::toPixels(outerWidth - 4 * units.width), twips::toPixels(5.3 * units.height));
}

QPoint JourneyTest::closeBox(unsigned long window)
{
    // The close button is the last one at the right of the title bar, above the window's own area.
    const QRect outer = m_x.outerRect(window).value_or(QRect());
    const QRect client = m_x.clientRect(window).value_or(QRect());
    return {outer.right() - 10, (outer.top() + client.top()) / 2};
}

bool JourneyTest::waitUntilIdle(unsigned long mainWindow)
{
    // The window's own background, where its shape is the arrow unless the program is busy.
    m_x.moveTo(m_x.clientRect(mainWindow).value_or(QRect()).topLeft() + QPoint(3, 3));
    return waitUntil([&] { return m_x.pointerShape() == QLatin1String("left_ptr"); }, 15s);
}

void JourneyTest::click(MainWindowPlaces::Button button, unsigned long mainWindow)
{
    QVERIFY2(waitUntilIdle(mainWindow), "the program stayed busy");
    m_x.click(MainWindowPlaces(m_x, mainWindow).button(button));
}

void JourneyTest::exitProgram(unsigned long mainWindow)
{
    // A press while a sound plays goes nowhere: pressed again until the program ends.
    QVERIFY(m_program->waitForFocus(mainWindow));
    for (int attempt = 0; attempt < 10 && m_program->isRunning(); ++attempt) {
        click(MainWindowPlaces::Exit, mainWindow);
        m_program->process().waitForFinished(1000);
    }
    QCOMPARE(m_program->waitForExit(), 0);
}

// The first file goes into the empty destination and the next one is selected: a second press
// copies that one.
void JourneyTest::copyIntoAnEmptyFolder()
{
    m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    const QString destination = m_dir->createDirectory(QStringLiteral("keep"));
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    setSetting(QStringLiteral("CopyDirectory"), destination);
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Copy, window);
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(destination + QStringLiteral("/a.wav")); }, 10s),
             "the first file was not copied");
    click(MainWindowPlaces::Copy, window);
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(destination + QStringLiteral("/b.wav")); }, 10s),
             "the second press did not copy the next file");
    QCOMPARE(contentsOf(destination + QStringLiteral("/a.wav")),
             m_dir->contents(QStringLiteral("takes/a.wav")));
    QCOMPARE(contentsOf(destination + QStringLiteral("/b.wav")),
             m_dir->contents(QStringLiteral("takes/b.wav")));
    QCOMPARE(entriesOf(destination), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    QCOMPARE(logLines(window),
             (QStringList{QStringLiteral("1 / a.wav を %1 にコピーしました").arg(destination),
                          QStringLiteral("2 / b.wav を %1 にコピーしました").arg(destination)}));
    exitProgram(window);
    QCOMPARE(setting(QStringLiteral("CopyDirectory")), destination);
}

// No keeps the file there; asked again, Yes replaces it. Only the copy made is logged.
void JourneyTest::copyAsksBeforeOverwriting()
{
    m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    const QString destination = m_dir->createDirectory(QStringLiteral("keep"));
    m_dir->createFile(QStringLiteral("keep/a.wav"), "the old take");
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    setSetting(QStringLiteral("CopyDirectory"), destination);
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Copy, window);
    unsigned long box = waitForMessageBox(OverwriteTitle, window);
    QVERIFY2(box, "no overwrite question");
    m_x.tap(keyN);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY(m_program->waitForFocus(window));
    QCOMPARE(m_dir->contents(QStringLiteral("keep/a.wav")), QByteArray("the old take"));

    click(MainWindowPlaces::Copy, window);
    box = waitForMessageBox(OverwriteTitle, window);
    QVERIFY2(box, "no overwrite question the second time");
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY2(waitUntil(
                 [&] {
                     return m_dir->contents(QStringLiteral("keep/a.wav")) ==
                            m_dir->contents(QStringLiteral("takes/a.wav"));
                 },
                 10s),
             "Yes did not replace the file");
    QCOMPARE(entriesOf(destination), QStringList{QStringLiteral("a.wav")});
    QCOMPARE(logLines(window),
             QStringList{QStringLiteral("1 / a.wav を %1 にコピーしました").arg(destination)});
    exitProgram(window);
}

void JourneyTest::copyCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("its button") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("its close box") << QStringLiteral("close box");
}

// A copy onto a slow volume shows its progress window; stopping it there leaves the destination
// as it was, logs nothing and counts nothing: the next operation is the first of the run.
void JourneyTest::copyCancelled()
{
    QFETCH(QString, how);
    const QString volume = m_dir->createDirectory(QStringLiteral("card"));
    m_dir->createDirectory(QStringLiteral("seed/keep"));
    // Read at the speed of memory and written at the speed of a volume that syncs every write.
    QVERIFY(makeFilledFile(m_dir->filePath(QStringLiteral("takes/long take.wav")), 96 << 20));
    m_dir->createWave(QStringLiteral("takes/short.wav"));
    m_program->addVolume({.kind = ProgramVolume::Ext2,
                          .mountPoint = volume,
                          .seed = m_dir->filePath(QStringLiteral("seed")),
                          .mebibytes = 160,
                          .options = QStringLiteral("sync")});
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    setSetting(QStringLiteral("CopyDirectory"), volume + QStringLiteral("/keep"));
    const unsigned long window = startProgram();
    if (!window && !m_program->skipReason().isEmpty())
        QSKIP(qPrintable(m_program->skipReason()));
    QVERIFY(window);
    const QString keep = m_program->seen(volume + QStringLiteral("/keep"));

    click(MainWindowPlaces::Copy, window);
    const unsigned long progress = m_program->waitForWindow(ProgressTitle, 20s);
    QVERIFY2(progress, "no progress window");
    QCOMPARE(m_x.transientFor(progress), window);
    QVERIFY(m_program->waitForFocus(progress));
    if (how == QLatin1String("button")) {
        m_x.click(progressCancel(progress));
    } else if (how == QLatin1String("Escape")) {
        m_x.tap(keyEscape);
    } else {
        m_x.click(closeBox(progress));
    }
    // Stopped, the copy ends at once; left to run, it ends with the file in place.
    const bool stopped = m_program->waitUntilGone(progress, 60s);
    QVERIFY2(stopped && entriesOf(keep).isEmpty(),
             qPrintable(QStringLiteral("the copy was not stopped: the folder holds %1")
                            .arg(entriesOf(keep).join(QStringLiteral(", ")))));
    QVERIFY(m_program->waitForFocus(window));

    // Nothing was counted: deleting the file is the run's first operation.
    click(MainWindowPlaces::Delete, window);
    QVERIFY(waitUntil([&] { return !m_dir->exists(QStringLiteral("takes/long take.wav")); }, 10s));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("1 / long take.wav を削除しました")});
    QVERIFY(entriesOf(keep).isEmpty());
    exitProgram(window);
}

// Over an existing file in a folder that takes no new file, the copy writes into the file itself:
// stopping half way would leave it half old, so its window cannot be stopped and the copy ends.
void JourneyTest::inPlaceOverwriteRunsToTheEnd()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("card"));
    m_dir->createFile(QStringLiteral("seed/keep/long take.wav"), "the old take");
    constexpr qint64 size = 48 << 20;
    QVERIFY(makeSparseFile(m_dir->filePath(QStringLiteral("takes/long take.wav")), size));
    m_program->addVolume({.kind = ProgramVolume::Ext2,
                          .mountPoint = volume,
                          .seed = m_dir->filePath(QStringLiteral("seed")),
                          .mebibytes = 128,
                          .options = QStringLiteral("sync")});
    m_program->withoutFileOverride();
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    setSetting(QStringLiteral("CopyDirectory"), volume + QStringLiteral("/keep"));
    // The setup makes the folder read-only once mounted, through the program's own view of it.
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("seed/keep")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther));
    const unsigned long window = startProgram();
    if (!window && !m_program->skipReason().isEmpty())
        QSKIP(qPrintable(m_program->skipReason()));
    QVERIFY(window);
    const QString target = m_program->seen(volume + QStringLiteral("/keep/long take.wav"));

    click(MainWindowPlaces::Copy, window);
    const unsigned long box = waitForMessageBox(OverwriteTitle, window);
    QVERIFY2(box, "no overwrite question");
    m_x.tap(keyReturn);
    const unsigned long progress = m_program->waitForWindow(ProgressTitle, 20s);
    QVERIFY2(progress, "no progress window");
    QVERIFY(m_program->waitForFocus(progress));

    // Wide enough for what it shows: the title, and the byte counts of the file at their widest.
    const QRect client = m_x.clientRect(progress).value_or(QRect());
    const QFontMetrics metrics(controlFont());
    const QLocale locale;
    const int counts =
        metrics.horizontalAdvance(locale.toString(size) + QStringLiteral(" / ") + locale.toString(size));
    const int title = metrics.horizontalAdvance(ProgressTitle);
    QVERIFY2(client.width() > std::max(counts, title) + 40,
             qPrintable(
                 QStringLiteral("the progress window is %1 px wide for counts of %2 px and a title of %3 px")
                     .arg(client.width())
                     .arg(counts)
                     .arg(title)));

    m_x.tap(keyEscape);
    m_x.click(progressCancel(progress));
    QVERIFY2(m_program->waitUntilGone(progress, 60s), "the copy did not end");
    QCOMPARE(QFileInfo(target).size(), size);
    QVERIFY(contentsOf(target).count('\0') == size);
    QCOMPARE(entriesOf(QFileInfo(target).absolutePath()), QStringList{QStringLiteral("long take.wav")});
    QVERIFY(m_program->waitForFocus(window));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("1 / long take.wav を %1 にコピーしました")
                                               .arg(volume + QStringLiteral("/keep"))});
    exitProgram(window);
}

// The file goes to the desktop's trash with a record of where it was, and the desktop's own tool
// brings it back from there.
void JourneyTest::deleteToTheTrashAndRestore()
{
    m_dir->createWave(QStringLiteral("takes/a take.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    const QByteArray original = m_dir->contents(QStringLiteral("takes/a take.wav"));
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Delete, window);
    QVERIFY2(waitUntil([&] { return !m_dir->exists(QStringLiteral("takes/a take.wav")); }, 10s),
             "the file was not deleted");
    QCOMPARE(m_dir->contents(QStringLiteral("data/Trash/files/a take.wav")), original);
    QVERIFY(m_dir->exists(QStringLiteral("data/Trash/info/a take.wav.trashinfo")));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("1 / a take.wav を削除しました")});
    exitProgram(window);

    QProcess restore;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    restore.setProcessEnvironment(environment);
    restore.setProcessChannelMode(QProcess::MergedChannels);
    restore.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("gio"), QStringLiteral("trash"),
                   QStringLiteral("--restore"), QStringLiteral("trash:///a%20take.wav")});
    if (!restore.waitForStarted(5000))
        QSKIP("no dbus-run-session here to run gio");
    QVERIFY(restore.waitForFinished(30000));
    QVERIFY2(restore.exitCode() == 0, restore.readAll().constData());
    QCOMPARE(m_dir->contents(QStringLiteral("takes/a take.wav")), original);
    QVERIFY(!m_dir->exists(QStringLiteral("data/Trash/files/a take.wav")));
}

// No keeps the file and its attribute and logs nothing; asked again, Yes deletes it.
void JourneyTest::deleteReadOnlyFileAsks()
{
    const QString path = m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Delete, window);
    unsigned long box = waitForMessageBox(DeleteTitle, window);
    QVERIFY2(box, "no read-only question");
    m_x.tap(keyN);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY(m_program->waitForFocus(window));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());

    click(MainWindowPlaces::Delete, window);
    box = waitForMessageBox(DeleteTitle, window);
    QVERIFY2(box, "no read-only question the second time");
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY2(waitUntil([&] { return !QFileInfo::exists(path); }, 10s), "Yes did not delete the file");
    QVERIFY(m_dir->exists(QStringLiteral("data/Trash/files/a.wav")));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("1 / a.wav を削除しました")});
    exitProgram(window);
}

// Where the file cannot go anywhere, the delete says why, as any failed delete does: no question
// whose Yes could only fail.
void JourneyTest::deleteOnReadOnlyVolumeShowsTheError()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("card"));
    m_dir->createWave(QStringLiteral("seed/takes/a.wav"), 0.05, 440);
    m_program->addVolume({.kind = ProgramVolume::Ext2,
                          .mountPoint = volume,
                          .seed = m_dir->filePath(QStringLiteral("seed")),
                          .mebibytes = 8,
                          .options = QStringLiteral("ro")});
    setSetting(QStringLiteral("InitDirectory"), volume + QStringLiteral("/takes"));
    const unsigned long window = startProgram();
    if (!window && !m_program->skipReason().isEmpty())
        QSKIP(qPrintable(m_program->skipReason()));
    QVERIFY(window);

    click(MainWindowPlaces::Delete, window);
    unsigned long box = 0;
    QString title;
    QVERIFY(waitUntil(
        [&] {
            const unsigned long active = m_x.activeWindow();
            if (active == window || active == 0 || m_x.processOf(active) != m_program->pid())
                return false;
            box = active;
            title = m_x.title(box);
            return true;
        },
        10s));
    QCOMPARE(m_x.transientFor(box), window);
    QCOMPARE(title, DefaultTitle);
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY(QFileInfo::exists(m_program->seen(volume + QStringLiteral("/takes/a.wav"))));
    exitProgram(window);
}

// On a volume without a trash the delete asks whether to delete for good: No keeps the file, Yes
// deletes it.
void JourneyTest::deleteForGoodWithoutTrash()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("scratch"));
    m_dir->createWave(QStringLiteral("seed/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("seed/b.wav"), 0.05, 880);
    m_program->addVolume({.kind = ProgramVolume::Tmpfs,
                          .mountPoint = volume,
                          .seed = m_dir->filePath(QStringLiteral("seed")),
                          .options = {}});
    setSetting(QStringLiteral("InitDirectory"), volume);
    const unsigned long window = startProgram();
    if (!window && !m_program->skipReason().isEmpty())
        QSKIP(qPrintable(m_program->skipReason()));
    QVERIFY(window);
    const QString seenVolume = m_program->seen(volume);

    click(MainWindowPlaces::Delete, window);
    unsigned long box = waitForMessageBox(DeleteTitle, window);
    QVERIFY2(box, "no delete-for-good question");
    m_x.tap(keyN);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY(m_program->waitForFocus(window));
    QCOMPARE(entriesOf(seenVolume), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));

    click(MainWindowPlaces::Delete, window);
    box = waitForMessageBox(DeleteTitle, window);
    QVERIFY2(box, "no delete-for-good question the second time");
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY2(waitUntil([&] { return entriesOf(seenVolume) == QStringList{QStringLiteral("b.wav")}; }, 10s),
             "Yes did not delete the file");
    QVERIFY(!m_dir->exists(QStringLiteral("data/Trash/files/a.wav")));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("1 / a.wav を削除しました")});
    exitProgram(window);
}

// Each refusal keeps the dialog open with the focus in the name; a good name renames and logs.
void JourneyTest::renameThroughItsDialog()
{
    m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Rename, window);
    const unsigned long dialog = m_program->waitForWindow(RenameTitle);
    QVERIFY2(dialog, "no rename dialog");
    QCOMPARE(m_x.transientFor(dialog), window);
    QVERIFY(m_program->waitForFocus(dialog));

    // Two names without the extension, and one that is taken: each refused with a message.
    for (const QString& name :
         {QStringLiteral("song.wave"), QStringLiteral("song"), QStringLiteral("b.wav")}) {
        m_x.tap(keyA, {keyControlL});
        m_x.type(name);
        m_x.tap(keyReturn);
        const unsigned long box = waitForMessageBox(DefaultTitle, dialog);
        QVERIFY2(box, qPrintable(QStringLiteral("no message for %1").arg(name)));
        m_x.tap(keyReturn);
        QVERIFY(m_program->waitUntilGone(box));
        QVERIFY(m_x.isViewable(dialog));
        QVERIFY(m_program->waitForFocus(dialog));
    }
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("takes"))),
             (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));

    m_x.tap(keyA, {keyControlL});
    m_x.type(QStringLiteral("Song.Wav"));
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(dialog));
    QVERIFY(waitUntil([&] { return m_dir->exists(QStringLiteral("takes/Song.Wav")); }, 5s));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("takes"))),
             (QStringList{QStringLiteral("Song.Wav"), QStringLiteral("b.wav")}));
    QVERIFY(m_program->waitForFocus(window));
    QCOMPARE(logLines(window), QStringList{QStringLiteral("0 / Song.Wav に改名しました")});
    exitProgram(window);
}

// The dialog's OK hands the chosen directory to the main window, where the next copy goes; its
// Cancel changes nothing.
void JourneyTest::copyDestinationDialog()
{
    m_dir->createWave(QStringLiteral("takes/a.wav"), 0.05, 440);
    m_dir->createWave(QStringLiteral("takes/b.wav"), 0.05, 880);
    const QString keep = m_dir->createDirectory(QStringLiteral("keep"));
    m_dir->createDirectory(QStringLiteral("keep/best"));
    m_dir->createDirectory(QStringLiteral("keep/rest"));
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    setSetting(QStringLiteral("CopyDirectory"), keep);
    const unsigned long window = startProgram();
    QVERIFY(window);

    const FontUnits units = measuredUnits();
    const double W = units.width, H = units.height;
    // Opens on the destination; Tab leads from the drive list to the directory list, Down to the
    // first folder in it, Enter opens that.
    const auto choose = [&](int down, bool ok) {
        QVERIFY(waitUntilIdle(window));
        m_x.click(MainWindowPlaces(m_x, window).browse());
        const unsigned long dialog = m_program->waitForWindow(CopyDirectoryTitle);
        QVERIFY2(dialog, "no copy-destination dialog");
        QCOMPARE(m_x.transientFor(dialog), window);
        QVERIFY(m_program->waitForFocus(dialog));
        m_x.tap(keyTab);
        for (int i = 0; i < down; ++i)
            m_x.tap(keyDown);
        m_x.tap(keyReturn);
        const QRect client = m_x.clientRect(dialog).value_or(QRect());
        // 取消 above ＯＫ, right of the lists.
        const double left = 0.5 * W + 18 * W + W + 4 * W;
        const double top = ok ? 0.5 * H + 2 * H + H + H : 0.5 * H + H;
        m_x.click(client.topLeft() + QPoint(twips::toPixels(left), twips::toPixels(top)));
        QVERIFY2(m_program->waitUntilGone(dialog), "the dialog stayed open");
        QVERIFY(m_program->waitForFocus(window));
    };

    choose(1, true);
    if (QTest::currentTestFailed())
        return;
    click(MainWindowPlaces::Copy, window);
    QVERIFY2(waitUntil([&] { return m_dir->exists(QStringLiteral("keep/best/a.wav")); }, 10s),
             "the copy did not go to the chosen directory");
    choose(2, false);
    if (QTest::currentTestFailed())
        return;
    click(MainWindowPlaces::Copy, window);
    QVERIFY2(waitUntil([&] { return m_dir->exists(QStringLiteral("keep/best/b.wav")); }, 10s),
             "after Cancel the copy did not go to the directory chosen before");
    QVERIFY(entriesOf(m_dir->filePath(QStringLiteral("keep/rest"))).isEmpty());
    exitProgram(window);
    QCOMPARE(setting(QStringLiteral("CopyDirectory")), m_dir->filePath(QStringLiteral("keep/best")));
}

// The help window opens beside the program, goes where the user moves it, and opens there again:
// the same window, not a new one at its first place. Escape and the close box close it.
void JourneyTest::helpWindowKeepsItsPlace()
{
    const unsigned long window = startProgram();
    QVERIFY(window);

    click(MainWindowPlaces::Help, window);
    const unsigned long help = m_program->waitForWindow(HelpTitle);
    QVERIFY2(help, "no help window");
    QVERIFY(m_program->waitForFocus(help));
    const QRect first = m_x.outerRect(help).value_or(QRect());

    // Dragged by its title bar.
    const QPoint by(150, 90);
    if (XServer::framesTakeThePointer()) {
        const QPoint grip(first.center().x(),
                          (first.top() + m_x.clientRect(help).value_or(QRect()).top()) / 2);
        m_x.moveTo(grip);
        m_x.press();
        for (int step = 1; step <= 10; ++step) {
            m_x.moveTo(grip + by * step / 10);
            QTest::qWait(10);
        }
        m_x.release();
    } else {
        m_x.requestMove(help, first.topLeft() + by);
    }
    QVERIFY2(waitUntil(
                 [&] { return m_x.outerRect(help).value_or(QRect()).topLeft() == first.topLeft() + by; }, 5s),
             "the help window did not move");
    const QRect moved = m_x.outerRect(help).value_or(QRect());
    // The window manager lets go of the keyboard once the move is over.
    QVERIFY(waitUntil([&] { return m_x.keyboardIsFree(); }, 5s));
    QVERIFY(m_program->waitForFocus(help));

    m_x.tap(keyEscape);
    QVERIFY2(m_program->waitUntilGone(help), "Escape did not close the help window");
    QVERIFY(m_program->waitForFocus(window));

    click(MainWindowPlaces::Help, window);
    const unsigned long again = m_program->waitForWindow(HelpTitle);
    QVERIFY2(again, "no help window the second time");
    QVERIFY(m_program->waitForFocus(again));
    QCOMPARE(again, help);
    QCOMPARE(m_x.outerRect(again).value_or(QRect()), moved);

    if (XServer::framesTakeThePointer())
        m_x.click(closeBox(again));
    else
        m_x.requestClose(again);
    QVERIFY2(m_program->waitUntilGone(again), "the close box did not close the help window");
    QVERIFY(m_program->isRunning());
    QVERIFY(m_program->waitForFocus(window));
    exitProgram(window);
}

void JourneyTest::driveErrorAtStartKeepsThePosition_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved position") << true;
    QTest::newRow("no position") << false;
}

// The saved directory is on a volume whose root the user may not read: the drive message shows,
// and the window stands where it was saved (or centred), which is what the next run gets.
void JourneyTest::driveErrorAtStartKeepsThePosition()
{
    QFETCH(bool, saved);
    const QString volume = m_dir->createDirectory(QStringLiteral("card"));
    m_dir->createWave(QStringLiteral("seed/takes/a.wav"));
    m_program->addVolume({.kind = ProgramVolume::Ext2,
                          .mountPoint = volume,
                          .seed = m_dir->filePath(QStringLiteral("seed")),
                          .mebibytes = 8,
                          .options = {},
                          .lockedRoot = true});
    m_program->withoutFileOverride();
    setSetting(QStringLiteral("InitDirectory"), volume + QStringLiteral("/takes/"));
    if (saved) {
        setSetting(QStringLiteral("FormLocationTop"), QStringLiteral("1500"));
        setSetting(QStringLiteral("FormLocationLeft"), QStringLiteral("3000"));
    }
    if (!m_program->start())
        QSKIP(qPrintable(m_program->skipReason()));
    const unsigned long box = m_program->waitForWindow(DriveErrorTitle);
    QVERIFY2(box, "no drive message");
    QVERIFY(m_program->waitForFocus(box));
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    const unsigned long window = m_program->waitForMainWindow();
    QVERIFY(window);

    QRect outer;
    int steady = 0;
    waitUntil(
        [&] {
            const QRect now = m_x.outerRect(window).value_or(QRect());
            steady = now == outer ? steady + 1 : 0;
            outer = now;
            return steady >= 10;
        },
        5s);
    if (saved) {
        QCOMPARE(outer.topLeft(), QPoint(200, 100));
    } else {
        const QRect screen = m_x.screenRect();
        const QPoint centre((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
        QVERIFY2((outer.topLeft() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("at %1,%2, centre %3,%4")
                                .arg(outer.x())
                                .arg(outer.y())
                                .arg(centre.x())
                                .arg(centre.y())));
    }
    exitProgram(window);
    QCOMPARE(setting(QStringLiteral("FormLocationLeft")).toDouble(), twips::fromPixels(outer.x()));
    QCOMPARE(setting(QStringLiteral("FormLocationTop")).toDouble(), twips::fromPixels(outer.y()));
}

// Without its media module the program still runs: hovering a file shows its name.
void JourneyTest::tooltipWithoutMediaModule()
{
    const QString launcher =
        ShippedProgram::copyWithoutMediaModule(m_dir->filePath(QStringLiteral("installed")));
    QVERIFY(!launcher.isEmpty());
    QVERIFY(!QFileInfo::exists(
        m_dir->filePath(QStringLiteral("installed/lib/chimlark32/libchimlark32-media.so"))));
    m_program->setLauncher(launcher);
    m_dir->createWave(QStringLiteral("takes/a take.wav"), 0.05, 440);
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);

    const QPoint entry = MainWindowPlaces(m_x, window).firstFile();
    m_x.moveTo(entry - QPoint(3, 0));
    m_x.moveTo(entry);
    QVERIFY2(
        waitUntil([&] { return !m_program->unmanagedWindows().isEmpty() || !m_program->isRunning(); }, 10s),
        "no tooltip");
    if (!m_program->isRunning())
        QFAIL(qPrintable(QStringLiteral("the program ended (%1): %2")
                             .arg(m_program->waitForExit())
                             .arg(QString::fromLocal8Bit(m_program->standardError()))));
    m_x.moveTo(m_x.clientRect(window).value_or(QRect()).center());
    QVERIFY(m_program->isRunning());
    exitProgram(window);
}

// Stepping through a folder plays each file whole and at its own pitch, whether the file before it
// was of the same kind or not: Enter on the file list plays its entry, Down selects the next one.
void JourneyTest::stepsPlayEachFileWhole()
{
    QVERIFY(m_monitor.isOpen());
    const QList<std::pair<int, double>> files = {{48000, 440}, {48000, 660}, {44100, 440}, {48000, 660}};
    constexpr double seconds = 0.2;
    for (int i = 0; i < files.size(); ++i) {
        m_dir->createWave(QStringLiteral("takes/%1.wav").arg(QChar(u'a' + i)), seconds, files[i].second,
                          files[i].first);
    }
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);
    QVERIFY(waitUntilIdle(window));
    m_x.click(MainWindowPlaces(m_x, window).firstFile());

    for (int i = 0; i < files.size(); ++i) {
        const qint64 from = m_monitor.end();
        if (i > 0)
            m_x.tap(keyDown);
        m_x.tap(keyReturn);
        const std::optional<qint64> start = m_monitor.waitForSound(from, 5s);
        QVERIFY2(start, qPrintable(QStringLiteral("file %1 did not reach the sink").arg(i)));
        // Over, heard to its end, and the program taking input again.
        QTest::qWait(int(seconds * 1000) + 300);
        QVERIFY(waitUntilIdle(window));
        const Sounding heard =
            measureSounding(m_monitor.leftChannel(from, m_monitor.end()), SinkMonitor::rate);
        const QString what = QStringLiteral("file %1: %2 s at %3 Hz, %4 gaps")
                                 .arg(i)
                                 .arg(heard.seconds)
                                 .arg(heard.frequency)
                                 .arg(heard.gaps);
        QVERIFY2(std::abs(heard.frequency - files[i].second) < files[i].second * 0.03, qPrintable(what));
        QVERIFY2(heard.seconds + serverSilence(heard) > seconds - 0.012 && heard.seconds < seconds + 0.006,
                 qPrintable(what));
    }
    exitProgram(window);
}

void JourneyTest::emptyOrOpenDataChunkPlays_data()
{
    QTest::addColumn<quint32>("declared");
    QTest::newRow("size 0") << quint32(0);
    QTest::newRow("size 0xFFFFFFFF") << quint32(0xffffffff);
}

// A recorder that stopped before writing the data chunk's size leaves 0 or 0xFFFFFFFF there; the
// sound runs to the end of the file either way.
void JourneyTest::emptyOrOpenDataChunkPlays()
{
    QFETCH(quint32, declared);
    QVERIFY(m_monitor.isOpen());
    const QString path = m_dir->createWave(QStringLiteral("takes/cut.wav"), 0.4, 440, 48000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(40));
    const char size[4] = {char(declared & 0xff), char(declared >> 8 & 0xff), char(declared >> 16 & 0xff),
                          char(declared >> 24)};
    QCOMPARE(file.write(size, 4), qint64(4));
    file.close();
    setSetting(QStringLiteral("InitDirectory"), m_dir->filePath(QStringLiteral("takes")));
    const unsigned long window = startProgram();
    QVERIFY(window);

    const qint64 from = m_monitor.end();
    m_x.tap(keyW, {keyAltL});
    QVERIFY2(m_monitor.waitForSound(from, 5s), "nothing reached the sink");
    exitProgram(window);
}

// Misuse is answered before any display is looked for.
void JourneyTest::misuseWithoutDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        m_program->removeFromEnvironment(QString::fromLatin1(name));
    QVERIFY(m_program->start({QStringLiteral("--bogus")}));
    QCOMPARE(m_program->waitForExit(), 2);
    const QString error = QString::fromLocal8Bit(m_program->standardError());
    QVERIFY2(error.contains(QStringLiteral("--bogus")) && error.contains(QStringLiteral("--help")),
             qPrintable(error));
}

// Whatever the window manager's frame, the window's own area holds the whole layout: its last rows
// and columns show only the window's background, and the credits line, the lowest thing in it,
// stands whole above them.
void JourneyTest::theWindowHoldsItsLayout()
{
    const unsigned long window = startProgram();
    QVERIFY(window);
    QVERIFY(waitUntilIdle(window));
    // Read once the window shows what it has drawn: the same twice running, not one colour.
    QSize size;
    std::vector<unsigned> pixels;
    std::vector<unsigned> before;
    const bool painted = waitUntil(
        [&] {
            before = std::exchange(pixels, m_x.clientPixels(window, size));
            return !pixels.empty() && pixels == before &&
                   std::any_of(pixels.begin(), pixels.end(), [&](unsigned p) { return p != pixels.front(); });
        },
        10s);
    QVERIFY2(painted, "the window's area cannot be read");
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * size.width() + x)]; };
    const unsigned background = at(3, 3);
    int lowest = -1;
    int rightmost = -1;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (at(x, y) != background) {
                lowest = std::max(lowest, y);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    const QString where =
        QStringLiteral("window %1x%2 (background %5), drawn down to row %3 and across to column %4")
            .arg(size.width())
            .arg(size.height())
            .arg(lowest)
            .arg(rightmost)
            .arg(background, 6, 16, QLatin1Char('0'));
    QVERIFY2(lowest >= 0 && lowest < size.height() - 2, qPrintable(where));
    QVERIFY2(rightmost < size.width() - 2, qPrintable(where));
    // The lowest rows drawn are the credits' glyphs, whole: as tall as the font draws them.
    int top = lowest;
    const auto drawn = [&](int y) {
        for (int x = 0; x < size.width(); ++x) {
            if (at(x, y) != background)
                return true;
        }
        return false;
    };
    while (top > 0 && drawn(top - 1))
        --top;
    const QFontMetrics metrics(controlFont());
    const QRect ink = metrics.tightBoundingRect(frmChimlark32::creditsText());
    QVERIFY2(lowest - top + 1 >= ink.height() - 1,
             qPrintable(QStringLiteral("%1; the credits' glyphs %2 px high of %3")
                            .arg(where)
                            .arg(lowest - top + 1)
                            .arg(ink.height())));
    exitProgram(window);
}

// Moved by the window manager, the window is saved where it stands, frame and all, and the next run
// opens it there.
void JourneyTest::aMovedWindowIsSavedWhereItStands()
{
    unsigned long window = startProgram();
    QVERIFY(window);
    const QRect first = m_x.outerRect(window).value_or(QRect());
    const QPoint to = first.topLeft() + QPoint(-120, 60);
    if (XServer::framesTakeThePointer()) {
        const QPoint grip(first.center().x(),
                          (first.top() + m_x.clientRect(window).value_or(QRect()).top()) / 2);
        m_x.moveTo(grip);
        m_x.press();
        for (int step = 1; step <= 10; ++step) {
            m_x.moveTo(grip + (to - first.topLeft()) * step / 10);
            QTest::qWait(10);
        }
        m_x.release();
    } else {
        m_x.requestMove(window, to);
    }
    QVERIFY2(waitUntil([&] { return m_x.outerRect(window).value_or(QRect()).topLeft() == to; }, 5s),
             "the window did not move");
    QVERIFY(waitUntil([&] { return m_x.keyboardIsFree(); }, 5s));
    exitProgram(window);
    QCOMPARE(setting(QStringLiteral("FormLocationLeft")).toDouble(), twips::fromPixels(to.x()));
    QCOMPARE(setting(QStringLiteral("FormLocationTop")).toDouble(), twips::fromPixels(to.y()));

    window = startProgram();
    QVERIFY(window);
    QCOMPARE(m_x.outerRect(window).value_or(QRect()).topLeft(), to);
    exitProgram(window);
}

// Started on a folder that is not there (from a file manager, say, where nobody reads standard
// error), the program says so in its window too.
void JourneyTest::unopenablePathIsShown()
{
    const QString missing = m_dir->filePath(QStringLiteral("gone/folder"));
    QVERIFY(m_program->start({missing}));
    const unsigned long window = m_program->waitForWindow(ShippedProgram::MainTitle);
    QVERIFY(window);
    const unsigned long box = m_program->waitForWindow(DefaultTitle);
    QVERIFY2(box, "no message box");
    // Over the window: owned by it, or by the program's group of windows.
    QVERIFY(m_x.transientFor(box) == window || m_x.transientFor(box) == m_x.clientLeader(window));
    QVERIFY(m_program->waitForFocus(box));
    m_x.tap(keyReturn);
    QVERIFY(m_program->waitUntilGone(box));
    QVERIFY(m_program->waitForFocus(window));
    QVERIFY(m_program->isRunning());
    exitProgram(window);
}

CHIMLARK_TEST_MAIN(JourneyTest)
#include "journeytest.moc"
