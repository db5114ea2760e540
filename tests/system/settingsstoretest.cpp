// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/inisettingsstore.h"

#include "filesizelimit.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <csignal>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::setMode;
using chimlark::test::TestDir;
using chimlark::test::Unprivileged;

namespace {

const QString application = QStringLiteral("Chimlark32");
const QString section = QStringLiteral("StartUp");

//! A settings file as an earlier run leaves it.
const QByteArray savedFile = "[StartUp]\n"
                             "CopyDirectory=/home/user/copies\n"
                             "FormLocationLeft=1200\n"
                             "FormLocationTop=900\n"
                             "InitDirectory=/home/user/music\n";

// The directory tests pass the settings directory or the file here before they take on the
// unprivileged identity, so that ownership decides what that identity may do.
void giveToNobody(const QString& path)
{
    chimlark::test::giveToUnprivileged(path);
}

// Hidden and system entries are asked for so that leftover temporary files, FIFOs, sockets, device
// nodes and dangling links are listed beside plain files. Sorting by name makes the result
// comparable with a fixed list. A missing directory gives an empty list, so a comparison with a
// one-name list also proves that the directory exists.
QStringList entriesOf(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

//! Runs work in a forked child, as what may hang must not hang the test; its exit code, or -1 when
//! it did not end within ten seconds (it is killed then).
int inChild(const std::function<int()>& work)
{
    // The child works on its own copy of memory. Whatever it changes in objects stays there; the
    // parent learns of the work through the exit code and through what is on disk.
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("cannot fork");
    // _exit() ends the child without exit handlers or static destructors, so it does not run the
    // test program's own shutdown a second time. The parent sees only the low eight bits of the
    // result, so work should return small non-negative numbers.
    if (pid == 0)
        ::_exit(work());
    int status = 0;
    // WNOHANG makes each look return at once; 1000 rounds of 10 ms make up the ten seconds. A
    // child ended by a signal, such as the abort of qFatal(), gives -2, which callers can tell
    // from the -1 of a hang. After SIGKILL the second, blocking waitpid() reaps the child so that
    // no zombie remains.
    for (int waited = 0; waited < 10000; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::usleep(10 * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Describes the entry itself, not what a link points to, so S_ISLNK can be true of the result.
// When lstat() fails the mode is 0, which fits none of the S_IS checks, so a missing entry fails
// an assertion about its type instead of passing by chance.
struct stat lstatOf(const QString& path)
{
    struct stat result = {};
    if (::lstat(QFile::encodeName(path).constData(), &result) != 0)
        result.st_mode = 0;
    return result;
}

//! A store whose settings file becomes a FIFO between the look at it and its opening, as another
//! process may swap one in at any moment.
class RacedStore : public IniSettingsStore
{
public:
    using IniSettingsStore::IniSettingsStore;

protected:
    // Swaps the file once per store object, at the first opening; the flag is set before the work,
    // so later openings find whatever is at the path by then. The FIFO is made under a
    // neighbouring name and renamed over the file, as rename() replaces the entry in one step and
    // leaves no moment without one. It also leaves no ".fifo" entry behind, which the directory
    // listing at the end of the test relies on. A failure aborts the child, which inChild()
    // reports as -2.
    void aboutToOpen(const QByteArray& path) override
    {
        if (m_swapped)
            return;
        m_swapped = true;
        const QByteArray fifo = path + ".fifo";
        if (::mkfifo(fifo.constData(), 0644) != 0 || ::rename(fifo.constData(), path.constData()) != 0)
            qFatal("cannot swap a FIFO in for %s", path.constData());
    }

private:
    bool m_swapped = false;
};

} // namespace

// Checks the settings store against real files, links and special entries in a directory made for
// each test. Most tests lay out a file, run a read or a save, then compare what a new store reads
// with the raw bytes and the names in the settings directory. As store() builds a new object for
// each call, a value has to be found again without help from the object that saved it. Restricted
// identities and size limits hold only for a block, and work that could block on an entry runs in
// a child process.
class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileFollowsConfigDirectory();
    void defaultConfigDirectoryFollowsXdg();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void savingOneKeyKeepsTheOthers();
    void savingSeveralKeysKeepsTheRestOfTheFile();
    void applicationsHaveTheirOwnFiles();
    void missingValuesReadEmpty();
    void damagedFileKeepsWhatCanBeRead_data();
    void damagedFileKeepsWhatCanBeRead();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void unwritableDirectoryKeepsPreviousFile();
    void unwritableConfigDirectoryCreatesNothing();
    void failedWriteKeepsPreviousFile();
    void settingsThatAreNotAFile_data();
    void settingsThatAreNotAFile();
    void linkToAFileIsFollowed();
    void noTemporaryDirectory();
    void fileSwappedForAFifo_data();
    void fileSwappedForAFifo();

private:
    QString settingsDirectory() const { return m_dir->filePath(QStringLiteral("config/Chimlark32")); }
    QString settingsFile() const { return settingsDirectory() + QStringLiteral("/Chimlark32.conf"); }
    // Takes the bytes straight from disk, past the store, so that a test can tell what was written
    // from what the store makes of it.
    QByteArray fileContents() const
    {
        return m_dir->contents(QStringLiteral("config/Chimlark32/Chimlark32.conf"));
    }
    //! A store on the configuration directory of this test, as a fresh start of the program sees it.
    IniSettingsStore store() const { return IniSettingsStore(m_dir->filePath(QStringLiteral("config"))); }
    void writeSavedFile()
    {
        m_dir->createFile(QStringLiteral("config/Chimlark32/Chimlark32.conf"), savedFile);
    }

    // Replaced by init() and dropped by cleanup(), which Qt Test calls around each test function
    // and each data row, so no row sees files of another.
    std::unique_ptr<TestDir> m_dir;
};

void SettingsStoreTest::init()
{
    m_dir = std::make_unique<TestDir>();
    setMode(m_dir->path(), 0755); // reachable by the unprivileged identity
}

void SettingsStoreTest::cleanup()
{
    // Has to come before the reset: tests leave directories with mode 0555 or owned by the
    // unprivileged identity, and the files in them have to go with the TestDir.
    chimlark::test::makeRemovable(m_dir->path());
    m_dir.reset();
}

// The application name is used twice, for the subdirectory and for the file in it.
void SettingsStoreTest::fileFollowsConfigDirectory()
{
    QCOMPARE(IniSettingsStore(QStringLiteral("/home/user/.config")).fileName(application),
             QStringLiteral("/home/user/.config/Chimlark32/Chimlark32.conf"));
}

void SettingsStoreTest::defaultConfigDirectoryFollowsXdg()
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // In test mode QStandardPaths answers with its own test locations and ignores XDG_CONFIG_HOME,
    // so it has to be off while the two results are taken.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", QFile::encodeName(m_dir->path()));

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("xdg"))));
    const QString fromXdg = IniSettingsStore::defaultConfigDirectory();
    qunsetenv("XDG_CONFIG_HOME");
    const QString fromHome = IniSettingsStore::defaultConfigDirectory();

    // The environment is put back before the comparisons, because a failing QCOMPARE returns from
    // the function at once and would leave later tests with the changed HOME.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", configHome);
    QStandardPaths::setTestModeEnabled(true);
    QCOMPARE(fromXdg, m_dir->filePath(QStringLiteral("xdg")));
    QCOMPARE(fromHome, m_dir->filePath(QStringLiteral(".config")));
}

// The rows are texts that an INI file can easily change: characters with a meaning in its syntax,
// spaces at the ends, line breaks and text outside ASCII.
void SettingsStoreTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("path") << QStringLiteral("/home/user/music");
    QTest::newRow("Japanese") << QStringLiteral("/home/ユーザー/音楽/録音　２０２４");
    QTest::newRow("composed accents") << QStringLiteral("/média/Été à Noël");
    // Here each accent is a combining character of its own (e followed by U+0301). QString
    // compares code units, so a store that normalised the text to composed letters would fail this
    // row, and a path on disk could no longer be found by its saved name.
    QTest::newRow("decomposed accents") << QStringLiteral("/me\u0301dia/E\u0301te\u0301");
    QTest::newRow("emoji") << QStringLiteral("/home/user/🎵 sounds 🥁");
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  /home/user/with space  ");
    QTest::newRow("INI syntax characters") << QStringLiteral("/a=b;c#d[e]f\"g\\h'i");
    // In the INI format of QSettings an unquoted comma separates the items of a list, so a text
    // with commas must not come back as several values.
    QTest::newRow("commas") << QStringLiteral("/home/user/a,b, c");
    // QSettings marks serialised values with a leading @, so plain text that begins this way has
    // to be escaped.
    QTest::newRow("leading at sign") << QStringLiteral("@Variant(not one)");
    QTest::newRow("line breaks and tab") << QStringLiteral("line\nbreak\r\tend");
    QTest::newRow("number") << QStringLiteral("-120");
    QTest::newRow("empty") << QString();
}

void SettingsStoreTest::valuesRoundTrip()
{
    QFETCH(QString, text);

    store().save(application, section, QStringLiteral("InitDirectory"), text);

    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")), text);
    // The section header has to stand in the file as plain text at its very start; a round trip
    // through the store alone would not show this.
    QVERIFY(fileContents().startsWith("[StartUp]\n"));
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

void SettingsStoreTest::savingOneKeyKeepsTheOthers()
{
    writeSavedFile();

    store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));

    // The saved file had 900 here. The three reads that follow cover the keys the save was not
    // given.
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QStringLiteral("15"));
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationLeft")), QStringLiteral("1200"));
    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")),
             QStringLiteral("/home/user/music"));
    QCOMPARE(store().read(application, section, QStringLiteral("CopyDirectory")),
             QStringLiteral("/home/user/copies"));
}

// Other sections and keys come through as they were, and the file keeps its mode.
void SettingsStoreTest::savingSeveralKeysKeepsTheRestOfTheFile()
{
    // The extra section holds a quoted value with a comma, so the comparison below also shows
    // whether its quoting survives the rewrite.
    m_dir->createFile(QStringLiteral("config/Chimlark32/Chimlark32.conf"),
                      savedFile + "\n[Other]\nkept=\"a, b\"\n");
    setMode(settingsFile(), 0640);

    store().saveAll(application, section,
                    {{QStringLiteral("FormLocationTop"), QStringLiteral("15")},
                     {QStringLiteral("InitDirectory"), QStringLiteral("/music")}});

    // The rewritten file has its sections in order of name, so [Other], which stood last, now
    // comes first, with a blank line after it. A change to that order or to the spacing fails this
    // byte-for-byte comparison.
    QCOMPARE(fileContents(), QByteArray("[Other]\nkept=\"a, b\"\n\n"
                                        "[StartUp]\n"
                                        "CopyDirectory=/home/user/copies\n"
                                        "FormLocationLeft=1200\n"
                                        "FormLocationTop=15\n"
                                        "InitDirectory=/music\n"));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. Mode
    // 0640 is neither the usual 0644 of a new file nor the 0600 of a temporary one, so a
    // replacement that did not take over the old mode would show.
    QCOMPARE(lstatOf(settingsFile()).st_mode & 07777, mode_t(0640));
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

// Both saves use the same section and key, so only the application name keeps the two values
// apart.
void SettingsStoreTest::applicationsHaveTheirOwnFiles()
{
    store().save(application, section, QStringLiteral("InitDirectory"), QStringLiteral("/ours"));
    store().save(QStringLiteral("Other"), section, QStringLiteral("InitDirectory"),
                 QStringLiteral("/theirs"));

    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")), QStringLiteral("/ours"));
    QCOMPARE(store().read(QStringLiteral("Other"), section, QStringLiteral("InitDirectory")),
             QStringLiteral("/theirs"));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("config/Other/Other.conf"))));
}

// Reading must not create the file or its directory: only a save writes.
void SettingsStoreTest::missingValuesReadEmpty()
{
    // init() makes only the test directory itself, so there is no configuration directory yet.
    // QString() compares equal to any empty string, so a null and an empty result both pass.
    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")), QString());
    QVERIFY(!m_dir->exists(QStringLiteral("config")));

    writeSavedFile();
    // Two ways to miss: an unknown key in a section that exists, then a known key under a section
    // that does not.
    QCOMPARE(store().read(application, section, QStringLiteral("Missing")), QString());
    QCOMPARE(store().read(application, QStringLiteral("OtherSection"), QStringLiteral("InitDirectory")),
             QString());
    QCOMPARE(fileContents(), savedFile);
}

void SettingsStoreTest::damagedFileKeepsWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("initDirectory"); // what reads back of InitDirectory
    QTest::addColumn<QString>("copyDirectory");

    // The length is given because the data contains zero bytes: without it QByteArray would stop
    // at the first one, which is the very first byte, and the row would test an empty file.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x01[St\x00\nartUp]\n=\n\x80\x81\x7f", 21)
                                    << QString() << QString();
    // The header lacks its closing bracket, yet the keys below it must still be found under
    // StartUp.
    QTest::newRow("truncated section header")
        << QByteArray("[StartUp\nInitDirectory=/music\nCopyDirectory=/copies\n") << QStringLiteral("/music")
        << QStringLiteral("/copies");
    QTest::newRow("junk between the keys")
        << QByteArray("[StartUp]\nInitDirectory=/music\n\x01\x02 junk [[[\nCopyDirectory=/copies\n")
        << QStringLiteral("/music") << QStringLiteral("/copies");
    // Each of the two invalid bytes turns into one replacement character, so \xff\xfe reads as two
    // U+FFFD while the rest of the value stays.
    QTest::newRow("invalid UTF-8 in one value")
        << QByteArray("[StartUp]\nInitDirectory=/m\xff\xfesic\nCopyDirectory=/copies\n")
        << QStringLiteral("/m\uFFFD\uFFFDsic") << QStringLiteral("/copies");
    // The last line ends before any equals sign, so it gives no value and InitDirectory reads
    // empty, while the complete line above it is kept.
    QTest::newRow("cut off in a line") << QByteArray("[StartUp]\nCopyDirectory=/copies\nInitDirec")
                                       << QString() << QStringLiteral("/copies");
}

// A damaged file costs the damaged lines, not every setting; saving writes a sound file again.
void SettingsStoreTest::damagedFileKeepsWhatCanBeRead()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, initDirectory);
    QFETCH(QString, copyDirectory);
    m_dir->createFile(QStringLiteral("config/Chimlark32/Chimlark32.conf"), contents);

    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")), initDirectory);
    QCOMPARE(store().read(application, section, QStringLiteral("CopyDirectory")), copyDirectory);

    // None of the rows contains this key, so the save has to add it to whatever was recovered from
    // the damaged contents.
    store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));

    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QStringLiteral("15"));
    QCOMPARE(store().read(application, section, QStringLiteral("CopyDirectory")), copyDirectory);
    // The newline in front shows that the key begins a line of its own and was not joined to
    // leftover junk.
    QVERIFY(fileContents().contains("\nFormLocationTop=15\n"));
}

void SettingsStoreTest::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<int>("mode");
    // Mode 0200 lets only the owner write, so the write-only row has to hand the file over for
    // that permission to count. With mode 0000 the file can stay with the user who runs the test.
    QTest::addColumn<bool>("ownedByReader");

    QTest::newRow("no permission at all") << 0000 << false;
    // Writable but not readable: a save that went ahead would keep one key and drop the others.
    QTest::newRow("write-only") << 0200 << true;
}

void SettingsStoreTest::unreadableFileIsLeftAlone()
{
    QFETCH(int, mode);
    QFETCH(bool, ownedByReader);
    writeSavedFile();
    // With the directory handed over, the unprivileged identity could create a temporary file and
    // rename it over the old one. The file's own mode is then the only thing that can hold the
    // save back.
    giveToNobody(settingsDirectory());
    if (ownedByReader)
        giveToNobody(settingsFile());
    setMode(settingsFile(), mode_t(mode));

    QString read;
    {
        // The identity lasts as long as this object. The block ends it before the mode is changed
        // back and the results are compared, which is why the value read is kept outside the
        // block.
        Unprivileged asNobody;
        read = store().read(application, section, QStringLiteral("InitDirectory"));
        store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));
    }
    setMode(settingsFile(), 0644); // for this process to read it when not root

    QCOMPARE(read, QString());
    QCOMPARE(fileContents(), savedFile);
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

// The file itself is writable: only a write through a temporary file beside it fails, as it must.
void SettingsStoreTest::unwritableDirectoryKeepsPreviousFile()
{
    writeSavedFile();
    giveToNobody(settingsFile());
    // Without write permission on the directory no entry can be created, renamed or removed in it,
    // whoever owns the files inside.
    setMode(settingsDirectory(), 0555);
    const QStringList before = entriesOf(settingsDirectory());

    QString top;
    {
        Unprivileged asNobody;
        store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));
        // Read under the same identity after the failed save: it has to give the old 900, not the
        // 15 that could not be written.
        top = store().read(application, section, QStringLiteral("FormLocationTop"));
    }

    QCOMPARE(fileContents(), savedFile);
    QCOMPARE(entriesOf(settingsDirectory()), before);
    QCOMPARE(top, QStringLiteral("900"));
}

void SettingsStoreTest::unwritableConfigDirectoryCreatesNothing()
{
    const QString config = m_dir->createDirectory(QStringLiteral("config"));
    // The configuration directory exists but takes no new entries, so the save cannot even make
    // the application's subdirectory.
    setMode(config, 0555);

    {
        Unprivileged asNobody;
        store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));
    }

    QCOMPARE(entriesOf(config), QStringList());
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QString());
}

void SettingsStoreTest::failedWriteKeepsPreviousFile()
{
    writeSavedFile();

    {
        // The section header takes 10 bytes, so a limit of 16 is reached within the first key. A
        // write in place would leave a cut-off file. The limit ends with the block, before the
        // file is compared and saved again.
        const chimlark::test::FileSizeLimit limit(16); // far less than the file
        store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));
    }

    QCOMPARE(fileContents(), savedFile);
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
    // Nor does the unsaved value linger where a later read or save of this run would find it.
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QStringLiteral("900"));
    // This save succeeds and writes the whole file. Had the 15 been kept in memory, for instance
    // in data that stores in one process share, it would reach the disk now along with the other
    // key.
    store().save(application, section, QStringLiteral("InitDirectory"), QStringLiteral("/elsewhere"));
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QStringLiteral("900"));
}

void SettingsStoreTest::settingsThatAreNotAFile_data()
{
    // The test body picks its setup by comparing and searching these texts, so a renamed entry
    // here needs the same change there; otherwise the row would run with nothing at the settings
    // path.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("replaced"); // else left as it is

    QTest::newRow("FIFO") << QStringLiteral("fifo") << true;
    QTest::newRow("socket") << QStringLiteral("socket") << true;
    QTest::newRow("link to a FIFO") << QStringLiteral("link to fifo") << true;
    QTest::newRow("link to nothing") << QStringLiteral("dangling link") << true;
    QTest::newRow("device") << QStringLiteral("device") << false;
    QTest::newRow("link to a device") << QStringLiteral("link to device") << false;
    QTest::newRow("directory") << QStringLiteral("directory") << false;
}

// Reads as a first run, without waiting for a writer or reading an endless device; the save puts a
// file in the entry's place or leaves it, and never writes where a link leads.
void SettingsStoreTest::settingsThatAreNotAFile()
{
    QFETCH(QString, entry);
    QFETCH(bool, replaced);
    // Holds the targets of the links, apart from the settings directory, so that anything written
    // through a link shows up in its listing.
    const QString elsewhere = m_dir->createDirectory(QStringLiteral("elsewhere"));
    m_dir->createDirectory(QStringLiteral("config/Chimlark32"));
    const QByteArray file = QFile::encodeName(settingsFile());
    const QByteArray fifo = QFile::encodeName(elsewhere) + "/fifo";
    const QByteArray device = QFile::encodeName(elsewhere) + "/zero";
    // The search matches both "fifo" and "link to fifo"; the comparison then decides whether the
    // FIFO is made at the settings path itself or elsewhere as the target of a link.
    if (entry.contains(QStringLiteral("fifo")))
        QCOMPARE(::mkfifo(entry == QStringLiteral("fifo") ? file.constData() : fifo.constData(), 0644), 0);
    // Making a device node usually takes privileges, so a refusal skips the row instead of failing
    // it.
    if (entry.contains(QStringLiteral("device")) &&
        ::mknod(entry == QStringLiteral("device") ? file.constData() : device.constData(), S_IFCHR | 0666,
                makedev(1, 5)) != 0)
        QSKIP("no device node can be made here (mknod)");
    if (entry == QStringLiteral("link to fifo"))
        QCOMPARE(::symlink(fifo.constData(), file.constData()), 0);
    if (entry == QStringLiteral("link to device"))
        QCOMPARE(::symlink(device.constData(), file.constData()), 0);
    // The target is never made. A save that followed the link would create made.conf there, and
    // the listing of that directory would no longer be empty.
    if (entry == QStringLiteral("dangling link"))
        QCOMPARE(::symlink((QFile::encodeName(elsewhere) + "/made.conf").constData(), file.constData()), 0);
    if (entry == QStringLiteral("directory"))
        m_dir->createDirectory(QStringLiteral("config/Chimlark32/Chimlark32.conf"));
    int socketFd = -1;
    if (entry == QStringLiteral("socket")) {
        // bind() is what creates the socket's entry at the settings path. The path has to be
        // shorter than sun_path so that one of the zero bytes from the initialiser remains to end
        // it.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(file.size()) < sizeof address.sun_path);
        std::copy(file.begin(), file.end(), address.sun_path);
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // Taken with lstat, so for a link this records the link itself; the comparison at the end then
    // shows whether that very entry is still in place.
    const struct stat before = lstatOf(settingsFile());

    // Opening a FIFO can wait for a writer without end, so both calls run in the child. Exit code
    // 1 means that the read found a value where there was none to find.
    const int result = inChild([&] {
        if (!store().read(application, section, QStringLiteral("InitDirectory")).isEmpty())
            return 1;
        store().save(application, section, QStringLiteral("InitDirectory"), QStringLiteral("/music"));
        return 0;
    });
    // Closing the descriptor does not remove the socket's entry from disk. It is done before the
    // assertions, as a failing one would return and leave it open.
    if (socketFd >= 0)
        ::close(socketFd);

    QVERIFY2(result != -1, "the settings store hung");
    QCOMPARE(result, 0);
    // Nothing made or changed where a link leads.
    QStringList expectedElsewhere;
    // For rows without a link to a FIFO or a device the expected list stays empty, which covers
    // the dangling link as well.
    if (entry == QStringLiteral("link to fifo"))
        expectedElsewhere = {QStringLiteral("fifo")};
    if (entry == QStringLiteral("link to device"))
        expectedElsewhere = {QStringLiteral("zero")};
    QCOMPARE(entriesOf(elsewhere), expectedElsewhere);
    if (entry == QStringLiteral("link to fifo"))
        QVERIFY(S_ISFIFO(lstatOf(QFile::decodeName(fifo)).st_mode));
    if (entry == QStringLiteral("link to device"))
        QVERIFY(S_ISCHR(lstatOf(QFile::decodeName(device)).st_mode));
    const struct stat after = lstatOf(settingsFile());
    if (replaced) {
        // As lstat does not follow links, a regular file here means that a link was itself
        // replaced and not written through.
        QVERIFY(S_ISREG(after.st_mode));
        QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")),
                 QStringLiteral("/music"));
    } else {
        // The same type, mode and inode show that the entry was not removed and made again;
        // st_rdev adds the device number for the device row.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_rdev, before.st_rdev);
    }
    // Holds for both outcomes: a refused save must leave no temporary file either.
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

// A link to a real file is the user's own arrangement (dotfiles kept elsewhere): it is read and
// written through, and stays a link.
void SettingsStoreTest::linkToAFileIsFollowed()
{
    const QString target = m_dir->createFile(QStringLiteral("dotfiles/Chimlark32.conf"), savedFile);
    // symlink() does not create parent directories, so this one has to exist first.
    m_dir->createDirectory(QStringLiteral("config/Chimlark32"));
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(settingsFile()).constData()),
             0);

    QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")),
             QStringLiteral("/home/user/music"));
    store().save(application, section, QStringLiteral("InitDirectory"), QStringLiteral("/music"));

    // Renaming a new file onto the link's own path would replace the link and leave the target
    // with its old contents. This check and the two reads of the target by its own path rule that
    // out.
    QVERIFY(S_ISLNK(lstatOf(settingsFile()).st_mode));
    QVERIFY(m_dir->contents(QStringLiteral("dotfiles/Chimlark32.conf")).contains("InitDirectory=/music"));
    QVERIFY(m_dir->contents(QStringLiteral("dotfiles/Chimlark32.conf"))
                .contains("CopyDirectory=/home/user/copies"));
}

// The file is parsed from a private copy; without a temporary directory the copy goes elsewhere,
// and nothing of it stays beside the settings.
void SettingsStoreTest::noTemporaryDirectory()
{
    writeSavedFile();
    const QByteArray temporary = qgetenv("TMPDIR");
    // The path is inside the test directory but is never created, so no temporary file can be made
    // there.
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath(QStringLiteral("gone"))));
    const QString read = store().read(application, section, QStringLiteral("InitDirectory"));
    store().save(application, section, QStringLiteral("FormLocationTop"), QStringLiteral("15"));
    // qgetenv() gives a null array for a variable that was not set and an empty one for a variable
    // set to nothing, so each state can be restored. This comes before the comparisons, which
    // return on failure.
    if (temporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporary);

    QCOMPARE(read, QStringLiteral("/home/user/music"));
    QCOMPARE(store().read(application, section, QStringLiteral("FormLocationTop")), QStringLiteral("15"));
    QCOMPARE(store().read(application, section, QStringLiteral("CopyDirectory")),
             QStringLiteral("/home/user/copies"));
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

void SettingsStoreTest::fileSwappedForAFifo_data()
{
    QTest::addColumn<bool>("saving"); // else reading

    QTest::newRow("read at start-up") << false;
    QTest::newRow("save at exit") << true;
}

// What was a file when looked at is a FIFO when opened: nothing waits for a writer that never comes.
void SettingsStoreTest::fileSwappedForAFifo()
{
    QFETCH(bool, saving);
    writeSavedFile();

    const int result = inChild([&] {
        // A single store object is used, so the swap happens within the one operation under test.
        // The read must come back empty although the saved file had an InitDirectory, since the
        // FIFO has taken that file's place.
        RacedStore raced(m_dir->filePath(QStringLiteral("config")));
        if (saving)
            raced.save(application, section, QStringLiteral("InitDirectory"), QStringLiteral("/music"));
        else if (!raced.read(application, section, QStringLiteral("InitDirectory")).isEmpty())
            return 1;
        return 0;
    });

    QVERIFY2(result != -1, "the settings store hung on the FIFO");
    QCOMPARE(result, 0);
    // Only a save puts a regular file back. After a read the FIFO is still at the path, so that
    // row checks no contents; the listing below fits both, as the FIFO bears the settings file's
    // name.
    if (saving) {
        QVERIFY(S_ISREG(lstatOf(settingsFile()).st_mode));
        QCOMPARE(store().read(application, section, QStringLiteral("InitDirectory")),
                 QStringLiteral("/music"));
    }
    QCOMPARE(entriesOf(settingsDirectory()), QStringList{QStringLiteral("Chimlark32.conf")});
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated
// meta-object code has to be included below; without it the program would not link.
CHIMLARK_TEST_MAIN(SettingsStoreTest)
#include "settingsstoretest.moc"
