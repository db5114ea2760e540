// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "commands/activitylog.h"
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/filenames.h"
#include "services/messageboxservice.h"
#include "services/settingsstore.h"
#include "system/inisettingsstore.h"
#include "testmain.h"
#include "widgetdriving.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"

#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Everything below checks the disk through the system calls themselves, never through Qt.

void writeRaw(const QByteArray& path, const QByteArray& contents)
{
    // O_TRUNC replaces what a file of that name held, so the file ends up with exactly the given
    // bytes.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed check leaves only this helper: the test is marked as failed, but its caller runs
    // on.
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, contents.constData(), size_t(contents.size())), ssize_t(contents.size()));
    ::close(fd);
}

// A file that cannot be opened gives a marker and not an empty array, so it cannot be mistaken for
// an empty file and shows plainly in a failed comparison.
QByteArray readRaw(const QByteArray& path)
{
    QByteArray contents;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<missing>");
    char buffer[65536];
    ssize_t got;
    // read() returns 0 at the end and -1 on an error, and either ends the loop.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        contents.append(buffer, got);
    ::close(fd);
    return contents;
}

//! The names in a directory, sorted bytewise, hidden ones included.
QList<QByteArray> rawNames(const QByteArray& directory)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(directory.constData());
    // A directory that cannot be opened gives the same empty list as an empty one.
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir() promises no order; sorting makes two lists comparable with a single QCOMPARE.
    std::sort(names.begin(), names.end());
    return names;
}

// Turns a path from the program back into its bytes on disk. Comparing these tells a name with the
// byte ff from one that holds U+FFFD, although both look the same on screen.
QByteArray raw(const QString& path)
{
    return encodeFileName(path);
}

// 83 characters of three bytes make 249, and the six bytes of "xx.wav" bring the name to 255.
QByteArray longJapaneseName()
{
    QByteArray name;
    for (int i = 0; i < 83; ++i)
        name.append("\xe3\x81\x82"); // あ
    name.append("xx.wav");
    return name; // 255 bytes, the longest a name can be
}

//! Names users really have; all of them sit in one folder, look-alikes beside each other.
QList<QByteArray> tableNames()
{
    // The first two names are both shown as a, U+FFFD and .wav; only their bytes differ. A command
    // that went by the displayed text could hit the wrong one.
    return {QByteArray("a\xff.wav"),
            QByteArray("a\xef\xbf\xbd.wav"),
            longJapaneseName(),
            QByteArray("line\nfeed.wav"),
            QByteArray("50% done #1.wav"),
            QByteArray("take one.wav"),
            QByteArray("\xf0\x9f\x8e\xb5 take.wav")};
}

// Serves five tests. Each name here has to be in tableNames() as well, since the tests look for it
// in a folder filled from that list.
void addNameRows()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("byte that is not UTF-8") << QByteArray("a\xff.wav");
    QTest::newRow("its look-alike") << QByteArray("a\xef\xbf\xbd.wav");
    QTest::newRow("255-byte Japanese") << longJapaneseName();
    QTest::newRow("line feed") << QByteArray("line\nfeed.wav");
    QTest::newRow("percent") << QByteArray("50% done #1.wav");
    QTest::newRow("space") << QByteArray("take one.wav");
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x8e\xb5 take.wav");
}

//! Distinct contents for each name, so that a file acted on in place of another shows.
QByteArray contentsOf(const QByteArray& name)
{
    // The hash picks a value from 200 to 999. The same name gives the same bytes again, so a test
    // recomputes the contents it expects and need not keep them.
    return waveBytes(0.01, 200 + qHash(name) % 800, 8000);
}

} // namespace

class FileNameBytesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listShowsTheNameAndKeepsItsBytes_data() { addNameRows(); }
    void listShowsTheNameAndKeepsItsBytes();
    void playsTheVeryFile_data() { addNameRows(); }
    void playsTheVeryFile();
    void copiesTheVeryFile_data() { addNameRows(); }
    void copiesTheVeryFile();
    void deletesTheVeryFile_data() { addNameRows(); }
    void deletesTheVeryFile();
    void renamesTheVeryFile_data() { addNameRows(); }
    void renamesTheVeryFile();

    void directoriesWithSuchNamesAreBrowsed_data();
    void directoriesWithSuchNamesAreBrowsed();
    void copiesIntoADirectoryWithSuchAName();
    void copyDirectoryDialogChoosesSuchADirectory();
    void directoriesWithSuchNamesAreSavedAndRestored_data();
    void directoriesWithSuchNamesAreSavedAndRestored();

    void reachesTheLastEntryOfABigFolder();

private:
    frmChimlark32& startInMusic();
    int entryOf(const QByteArray& name) const;
    QList<QByteArray> othersThan(const QByteArray& name) const;

    std::unique_ptr<MainWindowFixture> m_f;
    // Both folders are held as bytes for the checks on disk and decoded where the program is given
    // them.
    QByteArray m_music;
    QByteArray m_dest;
};

// Leaves music empty. Tests fill it through startInMusic() or with files of their own before they
// start the window.
void FileNameBytesTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_music = raw(m_f->dir.createDirectory(QStringLiteral("music")));
    m_dest = raw(m_f->dir.createDirectory(QStringLiteral("dest")));
}

void FileNameBytesTest::cleanup()
{
    m_f.reset();
}

// Writes all the names and both settings before the start, so the window opens on the complete
// folder. The reference belongs to the fixture and holds until its window is reset.
frmChimlark32& FileNameBytesTest::startInMusic()
{
    for (const QByteArray& name : tableNames())
        writeRaw(m_music + '/' + name, contentsOf(name));
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(m_music));
    m_f->saveSetting(QStringLiteral("CopyDirectory"), decodeFileName(m_dest));
    return m_f->start();
}

// Looks an entry up by its bytes, never by its displayed text, which would find either of the
// look-alikes. Gives -1 when it is missing; the window must have been started.
int FileNameBytesTest::entryOf(const QByteArray& name) const
{
    const FileListBox& list = m_f->window->filWave();
    for (int i = 0; i < list.ListCount(); ++i) {
        if (encodeFileName(list.List(i)) == name)
            return i;
    }
    return -1;
}

// What must be left in music once this name has gone, sorted like rawNames() so that the two
// compare directly.
QList<QByteArray> FileNameBytesTest::othersThan(const QByteArray& name) const
{
    QList<QByteArray> others = tableNames();
    others.removeAll(name);
    std::sort(others.begin(), others.end());
    return others;
}

// Checks both sides of an entry: List() gives a string that encodes back to the name's bytes, and
// the display role gives text fit to be shown.
void FileNameBytesTest::listShowsTheNameAndKeepsItsBytes()
{
    QFETCH(QByteArray, name);
    frmChimlark32& w = startInMusic();
    FileListBox& list = w.filWave();
    // The full count shows that the look-alikes stay two entries and that no odd name is dropped.
    QCOMPARE(list.ListCount(), tableNames().size());
    const int entry = entryOf(name);
    QVERIFY(entry >= 0);
    const QString shown = list.model()->data(list.model()->index(entry, 0), Qt::DisplayRole).toString();
    QCOMPARE(shown, displayFileName(decodeFileName(name)));
    // Spelled out for this row, so that the expected text does not rest on displayFileName()
    // alone.
    if (name == "a\xff.wav")
        QCOMPARE(shown, QStringLiteral("a\uFFFD.wav"));
}

void FileNameBytesTest::playsTheVeryFile()
{
    QFETCH(QByteArray, name);
    frmChimlark32& w = startInMusic();
    const int entry = entryOf(name);
    QVERIFY(entry >= 0);
    w.filWave().setListIndex(entry);
    w.cmdWave().click();
    // The fake sound service keeps the paths it was asked to play, so the exact file can be
    // checked without making a sound.
    QCOMPARE(m_f->fakes->sound.played.size(), 1);
    QCOMPARE(raw(m_f->fakes->sound.played.first()), m_music + '/' + name);
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
}

// Looks at the copy from three sides: its name, its contents and the source folder, which must
// still hold as many files as before.
void FileNameBytesTest::copiesTheVeryFile()
{
    QFETCH(QByteArray, name);
    frmChimlark32& w = startInMusic();
    const int entry = entryOf(name);
    QVERIFY(entry >= 0);
    w.filWave().setListIndex(entry);
    w.cmdCopy().click();

    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QCOMPARE(rawNames(m_dest), QList<QByteArray>{name});
    // The name alone would not show it if the look-alike's contents had been copied under it; the
    // contents do.
    QCOMPARE(readRaw(m_dest + '/' + name), contentsOf(name));
    QCOMPARE(rawNames(m_music).size(), tableNames().size());
    // One line, whatever the name holds; the name as text, the file by its bytes.
    const QStringList lines = w.txtMessage().Text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines, QStringList{CopyLogEntry(1, logFileName(decodeFileName(name)), decodeFileName(m_dest))});
}

void FileNameBytesTest::deletesTheVeryFile()
{
    QFETCH(QByteArray, name);
    frmChimlark32& w = startInMusic();
    const int entry = entryOf(name);
    QVERIFY(entry >= 0);
    w.filWave().setListIndex(entry);
    // A name too long for its trash record cannot go to the trash: the user is asked first.
    const bool tooLongForTrash = name.size() + qsizetype(sizeof ".trashinfo") - 1 > 255;
    // Queued for each row, but only the longest name needs it: sizeof counts the closing NUL, so
    // 255 + 11 - 1 = 265 is over the limit of 255. The other names stay far below and must bring
    // up no question.
    m_f->fakes->messages.answers = {MessageBoxService::Yes};
    w.cmdDelete().click();

    if (tooLongForTrash) {
        QCOMPARE(m_f->fakes->messages.shown.size(), 1);
        // Only the start is compared, so the prompt may go on with details.
        QVERIFY(m_f->fakes->messages.shown.first().prompt.startsWith(
            QStringLiteral("ごみ箱に移せません。完全に削除しますか？")));
    } else {
        QVERIFY(m_f->fakes->messages.shown.isEmpty());
    }
    // For the first two rows this is the decisive check: the look-alike of the deleted file has to
    // be still there.
    QCOMPARE(rawNames(m_music), othersThan(name));
    for (const QByteArray& other : othersThan(name))
        QCOMPARE(readRaw(m_music + '/' + other), contentsOf(other));
    QCOMPARE(w.txtMessage().Text(), DeleteLogEntry(1, logFileName(decodeFileName(name))));
}

void FileNameBytesTest::renamesTheVeryFile()
{
    QFETCH(QByteArray, name);
    frmChimlark32& w = startInMusic();
    const int entry = entryOf(name);
    QVERIFY(entry >= 0);
    w.filWave().setListIndex(entry);
    // Arranged before the click, because the click does not return while the dialog is open.
    whenModalOpens([](QWidget& modal) {
        auto* dialog = qobject_cast<frmFileRename*>(&modal);
        QVERIFY(dialog);
        commitText(dialog->txtNewFileName(), QStringLiteral("renamed.wav"));
        dialog->cmdRename().click();
    });
    w.cmdRename().click();

    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    // The folder should hold the untouched names and the new one, sorted again because the new
    // name is appended at the end.
    QList<QByteArray> expected = othersThan(name);
    expected.append("renamed.wav");
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rawNames(m_music), expected);
    // Shows that the file renamed was the one selected and not its look-alike.
    QCOMPARE(readRaw(m_music + "/renamed.wav"), contentsOf(name));
    // The selection stays with the file under its new name.
    QCOMPARE(encodeFileName(w.filWave().List(w.filWave().ListIndex())), QByteArray("renamed.wav"));
}

void FileNameBytesTest::directoriesWithSuchNamesAreBrowsed_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::newRow("byte that is not UTF-8") << QByteArray("d\xff");
    QTest::newRow("its look-alike") << QByteArray("d\xef\xbf\xbd");
    QTest::newRow("line feed") << QByteArray("d\nx");
    QTest::newRow("255-byte Japanese") << longJapaneseName();
}

// Opens a folder through its entry in the tree, then follows the path on to the file list and to
// the file that is played.
void FileNameBytesTest::directoriesWithSuchNamesAreBrowsed()
{
    QFETCH(QByteArray, directory);
    // All four folders are made in each row, so the look-alikes stand side by side whichever of
    // them is opened.
    const QList<QByteArray> directories{"d\xff", "d\xef\xbf\xbd", "d\nx", longJapaneseName()};
    for (const QByteArray& d : directories) {
        QCOMPARE(::mkdir((m_music + '/' + d).constData(), 0755), 0);
        // The file has the same name in each folder, so its contents, made from the folder's name,
        // tell which folder it came from.
        writeRaw(m_music + '/' + d + "/take.wav", contentsOf(d));
    }
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(m_music));
    frmChimlark32& w = m_f->start();

    // Activate the directory's entry as the user does: make it current and press Enter.
    DirListBox& tree = w.dirWave();
    QTreeWidgetItem* target = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        // The text alone would match both look-alikes; the path in the user data decides between
        // them.
        if ((*it)->text(0) == displayFileName(decodeFileName(directory)) &&
            raw((*it)->data(0, Qt::UserRole).toString()) == m_music + '/' + directory)
            target = *it;
    }
    QVERIFY(target);
    tree.setFocus();
    tree.setCurrentItem(target);
    QTest::keyClick(&tree, Qt::Key_Return);

    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QCOMPARE(raw(tree.Path()), m_music + '/' + directory);
    // The file list has to follow the tree to the same bytes, not merely to a path that looks the
    // same.
    QCOMPARE(raw(w.filWave().Path()), m_music + '/' + directory);
    QCOMPARE(w.filWave().ListCount(), 1);
    QCOMPARE(w.filWave().List(0), QStringLiteral("take.wav"));
    // The open directory shows as text too.
    QCOMPARE(tree.currentItem()->text(0), displayFileName(decodeFileName(directory)));

    w.filWave().setListIndex(0);
    w.cmdWave().click();
    QCOMPARE(m_f->fakes->sound.played.size(), 1);
    const QByteArray played = raw(m_f->fakes->sound.played.first());
    QCOMPARE(played, m_music + '/' + directory + "/take.wav");
    // Reads the path that was played from the disk: it must exist and hold this folder's own file.
    QCOMPARE(readRaw(played), contentsOf(directory));
}

// The destination comes from the saved settings here; the dialog is tested separately below.
void FileNameBytesTest::copiesIntoADirectoryWithSuchAName()
{
    QCOMPARE(::mkdir((m_dest + "/d\xff").constData(), 0755), 0);
    // If the path were turned into its displayed form on the way, the copy would land in this
    // folder, which therefore has to stay empty.
    QCOMPARE(::mkdir((m_dest + "/d\xef\xbf\xbd").constData(), 0755), 0);
    m_f->saveSetting(QStringLiteral("CopyDirectory"), decodeFileName(m_dest + "/d\xff"));
    writeRaw(m_music + "/a.wav", contentsOf("a.wav"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(m_music));
    frmChimlark32& w = m_f->start();
    // The text box holds the path without loss, though what it shows is the replacement character.
    QCOMPARE(raw(w.txtCopyDirectory().Text()), m_dest + "/d\xff");
    w.filWave().setListIndex(0);
    w.cmdCopy().click();

    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QCOMPARE(rawNames(m_dest + "/d\xff"), QList<QByteArray>{"a.wav"});
    QVERIFY(rawNames(m_dest + "/d\xef\xbf\xbd").isEmpty());
    // The log is meant for reading and holds the displayed form, unlike the text box.
    QCOMPARE(w.txtMessage().Text(),
             CopyLogEntry(1, QStringLiteral("a.wav"), displayFileName(decodeFileName(m_dest + "/d\xff"))));
}

// Takes the path from the dialog's tree to its text box, from there to the main window and finally
// into a copy.
void FileNameBytesTest::copyDirectoryDialogChoosesSuchADirectory()
{
    const QByteArray chosen = m_dest + "/d\xff";
    QCOMPARE(::mkdir(chosen.constData(), 0755), 0);
    QCOMPARE(::mkdir((m_dest + "/d\xef\xbf\xbd").constData(), 0755), 0);
    writeRaw(m_music + "/a.wav", contentsOf("a.wav"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(m_music));
    m_f->saveSetting(QStringLiteral("CopyDirectory"), decodeFileName(m_dest));
    frmChimlark32& w = m_f->start();

    // Filled while the dialog is open and compared after it has gone, since its text box can no
    // longer be asked then.
    QByteArray shownInDialog;
    whenModalOpens([&](QWidget& modal) {
        auto* dialog = qobject_cast<frmCopyDirectory*>(&modal);
        QVERIFY(dialog);
        DirListBox& tree = dialog->dirCopy();
        QTreeWidgetItem* target = nullptr;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            // Found by path only; the displayed text is the same for both folders.
            if (raw((*it)->data(0, Qt::UserRole).toString()) == chosen)
                target = *it;
        }
        QVERIFY(target);
        QCOMPARE(target->text(0), QStringLiteral("d\uFFFD"));
        tree.setFocus();
        tree.setCurrentItem(target);
        // Enter opens the entry, which also brings its path into the dialog's text box; making it
        // current is only the first step.
        QTest::keyClick(&tree, Qt::Key_Return);
        shownInDialog = raw(dialog->txtCopyDirectory().Text());
        dialog->cmdOK().click();
    });
    // Returns once the handler above has pressed OK, so the checks after it see the finished
    // choice.
    w.cmdBrowse().click();

    QCOMPARE(shownInDialog, chosen);
    QCOMPARE(raw(w.txtCopyDirectory().Text()), chosen);
    w.filWave().setListIndex(0);
    w.cmdCopy().click();
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QCOMPARE(rawNames(chosen), QList<QByteArray>{"a.wav"});
    QVERIFY(rawNames(m_dest + "/d\xef\xbf\xbd").isEmpty());
}

void FileNameBytesTest::directoriesWithSuchNamesAreSavedAndRestored_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::newRow("byte that is not UTF-8") << QByteArray("d\xff");
    QTest::newRow("its look-alike") << QByteArray("d\xef\xbf\xbd");
    QTest::newRow("Japanese") << QByteArray("\xe9\x8c\xb2\xe9\x9f\xb3"); // 録音
}

// Checks the saved directories twice: as a fresh store reads them from the file, and as a second
// window takes them up.
void FileNameBytesTest::directoriesWithSuchNamesAreSavedAndRestored()
{
    QFETCH(QByteArray, directory);
    const QByteArray path = m_music + '/' + directory;
    QCOMPARE(::mkdir(path.constData(), 0755), 0);
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(m_music));
    {
        frmChimlark32& w = m_f->start();
        w.dirWave().setPath(decodeFileName(path));
        w.txtCopyDirectory().setText(decodeFileName(path));
        // Closing is what saves the two directories, so the file is read only after it.
        w.close();
    }
    // Read from a copy of the file: this process's settings cache would answer for the original.
    const QByteArray file = readRaw(raw(m_f->settingsFile()));
    // The store looks for a folder and a file named after the application below its root, so the
    // copy needs the same layout.
    QCOMPARE(::mkdir(raw(m_f->dir.filePath(QStringLiteral("copy"))).constData(), 0755), 0);
    QCOMPARE(::mkdir(raw(m_f->dir.filePath(QStringLiteral("copy/Chimlark32"))).constData(), 0755), 0);
    writeRaw(raw(m_f->dir.filePath(QStringLiteral("copy/Chimlark32/Chimlark32.conf"))), file);
    IniSettingsStore copy(m_f->dir.filePath(QStringLiteral("copy")));
    const QString application = QStringLiteral("Chimlark32");
    const QString section = QStringLiteral("StartUp");
    QCOMPARE(raw(copy.read(application, section, QStringLiteral("InitDirectory"))), path);
    QCOMPARE(raw(copy.read(application, section, QStringLiteral("CopyDirectory"))), path);
    // The byte ff cannot be written as UTF-8 text, so that row is left out of the plain-text
    // check; reading it back was checked above.
    if (directory != QByteArray("d\xff")) {
        // Text that is valid UTF-8 is stored exactly as before, as plain text.
        QVERIFY2(file.contains("InitDirectory=" + path + '\n'), file.constData());
    }

    // The first window has to be gone before a second one starts from the saved settings.
    m_f->window.reset();
    frmChimlark32& again = m_f->start();
    QCOMPARE(raw(again.dirWave().Path()), path);
    QCOMPARE(raw(again.txtCopyDirectory().Text()), path);
}

// A folder far past the 16-bit range: every command reaches its last entry.
void FileNameBytesTest::reachesTheLastEntryOfABigFolder()
{
    // Past 32767, the largest number a signed 16-bit index can hold.
    constexpr int count = 40000;
    const QByteArray big = raw(m_f->dir.createDirectory(QStringLiteral("big")));
    const QByteArray first = big + "/take00000.wav";
    writeRaw(first, waveBytes(0.01, 440, 8000));
    for (int i = 1; i < count; ++i) {
        // With five digits the order by name is also the order by number, so entry 39999 is
        // take39999.wav. The files are hard links to the first one, which gives 40000 names with
        // the contents stored once.
        const QByteArray link = big + "/take" + QByteArray::number(i).rightJustified(5, '0') + ".wav";
        QCOMPARE(::link(first.constData(), link.constData()), 0);
    }
    m_f->saveSetting(QStringLiteral("InitDirectory"), decodeFileName(big));
    m_f->saveSetting(QStringLiteral("CopyDirectory"), decodeFileName(m_dest));
    frmChimlark32& w = m_f->start();
    FileListBox& list = w.filWave();
    QCOMPARE(list.ListCount(), count);
    // Looks at the latest path only, as the steps below play one file after another.
    const auto played = [this] { return raw(m_f->fakes->sound.played.last()); };

    // Starts one entry before the end, so that the first step is possible and the second is not.
    list.setListIndex(count - 2);
    QCOMPARE(w.FileIndex(), count - 2);
    w.StepNext();
    QCOMPARE(w.FileIndex(), count - 1);
    QCOMPARE(played(), big + "/take39999.wav");
    w.StepNext(); // the end: a beep
    QCOMPARE(m_f->fakes->beep.count, 1);
    QCOMPARE(w.FileIndex(), count - 1);
    // Stepping back must still work after the beep, and plays the entry it arrives at.
    w.StepPrevious();
    QCOMPARE(w.FileIndex(), count - 2);
    QCOMPARE(played(), big + "/take39998.wav");

    // Copy moves the selection on to the next entry, the one the next Copy copies.
    w.cmdCopy().click();
    QCOMPARE(list.ListIndex(), count - 1);
    QCOMPARE(w.FileIndex(), count - 1);
    // This copy starts from the entry the first one moved to, so the two together must bring over
    // both of the last files.
    w.cmdCopy().click();
    QCOMPARE(rawNames(m_dest), (QList<QByteArray>{"take39998.wav", "take39999.wav"}));

    // Set outright, so the deletion does not depend on where the copy at the end of the list left
    // the selection.
    list.setListIndex(count - 1);
    w.cmdDelete().click();
    QCOMPARE(list.ListCount(), count - 1);
    // With the last of 40000 entries gone, the selection falls back to the new last one, 39998.
    // The name deleted is one link only, so the other files keep their contents.
    QCOMPARE(list.ListIndex(), count - 2);
    QCOMPARE(w.FileIndex(), count - 2);
    QVERIFY(!rawNames(big).contains("take39999.wav"));

    whenModalOpens([](QWidget& modal) {
        auto* dialog = qobject_cast<frmFileRename*>(&modal);
        QVERIFY(dialog);
        // The new name still sorts last, so the renamed file keeps its index and the selection can
        // be checked by number.
        commitText(dialog->txtNewFileName(), QStringLiteral("take99999.wav"));
        dialog->cmdRename().click();
    });
    w.cmdRename().click();
    QCOMPARE(list.ListIndex(), count - 2);
    QCOMPARE(w.FileIndex(), count - 2);
    QCOMPARE(list.List(count - 2), QStringLiteral("take99999.wav"));
    QVERIFY(!rawNames(big).contains("take39998.wav"));

    // value(0) gives an empty entry when nothing was shown, so the message can be built from an
    // empty list too.
    QVERIFY2(m_f->fakes->messages.shown.isEmpty(), qPrintable(m_f->fakes->messages.shown.value(0).prompt));
    // One line for each command that changed files: two copies, one deletion and one renaming.
    // Playing and stepping leave no line.
    QCOMPARE(w.txtMessage().Text().split(QStringLiteral("\r\n")).size(), 4);
}

CHIMLARK_TEST_MAIN(FileNameBytesTest)
#include "filenamebytestest.moc"
