// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/inisettingsstore.h"

#include "core/filenames.h"
#include "core/logging.h"
#include "core/platformerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

namespace {

// QSettings writes text as UTF-8, where a path's bytes that are not UTF-8 would become U+FFFD.
// Such a value is stored as its bytes ("@ByteArray(...)", escaped by Qt); every other value stays
// plain text, as earlier files have it.
QVariant storedForm(const QString& text)
{
    const QByteArray bytes = encodeFileName(text);
    if (QString::fromUtf8(bytes) == text)
        return text;
    return bytes;
}

QString textOf(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QByteArray)
        return decodeFileName(stored.toByteArray());
    return stored.toString();
}

// A link's target is followed by hand, each step opened without following a link again; as many
// steps as the kernel itself would take.
constexpr int MaxLinks = 40;

QByteArray directoryOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray linkTarget(const QByteArray& link)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t size = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return {};
    target.truncate(size);
    if (target.startsWith('/'))
        return target;
    return directoryOf(link) + '/' + target;
}

bool readAllOf(int fd, QByteArray& contents)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            contents.append(buffer, got);
            continue;
        }
        if (got == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool writeAllTo(int fd, const QByteArray& contents)
{
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

//! Qt's own INI reading and writing, on a copy in a private folder that no one else can change:
//! in the temporary directory; where that cannot be had, a copy to read is a memory file, and one
//! to write lies in a folder beside the settings file.
class PrivateCopy
{
public:
    enum Use
    {
        Reading,
        Writing,
    };

    PrivateCopy(const QByteArray& contents, Use use, const QString& settingsDirectory)
    {
        int fd = -1;
        if (m_directory->isValid()) {
            m_fileName = m_directory->filePath(QStringLiteral("settings.conf"));
            fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        0600);
        } else if (use == Reading) {
            // Qt opens the path again, which leads to the same memory file.
            m_memoryFile = ::memfd_create("settings", MFD_CLOEXEC);
            m_fileName = QStringLiteral("/proc/self/fd/%1").arg(m_memoryFile);
            fd = m_memoryFile < 0 ? -1 : ::fcntl(m_memoryFile, F_DUPFD_CLOEXEC, 0);
        } else {
            m_directory =
                std::make_unique<QTemporaryDir>(settingsDirectory + QStringLiteral("/.settings-XXXXXX"));
            if (!m_directory->isValid()) {
                m_error = QStringLiteral("%1: %2").arg(QDir::tempPath(), m_directory->errorString());
                return;
            }
            m_fileName = m_directory->filePath(QStringLiteral("settings.conf"));
            fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        0600);
        }
        int error = fd < 0 ? errno : 0;
        if (error == 0 && !writeAllTo(fd, contents))
            error = errno;
        if (fd >= 0 && ::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0)
            m_error = QStringLiteral("%1: %2").arg(fileName(), systemErrorText(error));
    }

    bool ready() const { return m_error.isEmpty(); }
    //! Why the copy could not be made or read back.
    QString error() const { return m_error; }
    ~PrivateCopy()
    {
        if (m_memoryFile >= 0)
            ::close(m_memoryFile);
    }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    QString fileName() const { return m_fileName; }
    std::optional<QByteArray> contents()
    {
        QFile file(fileName());
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError)
                return bytes;
        }
        m_error = QStringLiteral("%1: %2").arg(fileName(), file.errorString());
        return std::nullopt;
    }

private:
    std::unique_ptr<QTemporaryDir> m_directory = std::make_unique<QTemporaryDir>();
    int m_memoryFile = -1;
    QString m_fileName;
    QString m_error;
};

} // namespace

QString IniSettingsStore::defaultConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

IniSettingsStore::IniSettingsStore(QString configDirectory) : m_configDirectory(std::move(configDirectory)) {}

QString IniSettingsStore::fileName(const QString& application) const
{
    return QDir(m_configDirectory)
        .filePath(application + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

// Opened once, never waiting: a FIFO opened without blocking has no writer to wait for, and only a
// regular file is read, from the descriptor that was opened, so nothing can be swapped in between.
IniSettingsStore::Entry IniSettingsStore::openEntry(const QByteArray& path)
{
    QByteArray current = path;
    for (int link = 0; link <= MaxLinks; ++link) {
        aboutToOpen(current);
        const int fd = ::open(current.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP) {
                const QByteArray target = linkTarget(current);
                if (!target.isEmpty())
                    current = target;
                continue; // no longer a link: opened again as it is now
            }
            if (error == ENOENT || error == ENOTDIR)
                return {link == 0 && error == ENOENT ? Entry::Missing : Entry::Replaced, path, {}, 0, error};
            if (error == ENXIO) // a socket
                return {Entry::Replaced, path, {}, 0, error};
            return {Entry::Unreadable, path, {}, 0, error};
        }
        struct stat status = {};
        Entry entry{Entry::Replaced, path, {}, 0, 0};
        if (::fstat(fd, &status) != 0) {
            entry = {Entry::Unreadable, path, {}, 0, errno};
        } else if (S_ISREG(status.st_mode)) {
            entry = {Entry::File, current, {}, status.st_mode & 07777, 0};
            if (!readAllOf(fd, entry.contents))
                entry = {Entry::Unreadable, path, {}, 0, errno};
        } else if (S_ISDIR(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
            // Neither read nor written: a device may be endless.
            entry = {Entry::Untouched, path, {}, 0, 0};
        }
        ::close(fd);
        return entry;
    }
    return {Entry::Replaced, path, {}, 0, ELOOP};
}

SettingsValues IniSettingsStore::readAll(const QString& application, const QString& section)
{
    // Whatever Qt could parse counts, whatever the status: a file with malformed lines (FormatError)
    // costs those lines only, and one that cannot be read has no keys.
    const Entry entry = openEntry(QFile::encodeName(fileName(application)));
    if (entry.kind != Entry::File)
        return {};
    const PrivateCopy copy(entry.contents, PrivateCopy::Reading,
                           QFileInfo(fileName(application)).absolutePath());
    if (!copy.ready()) {
        qCWarning(chimlarkSettings, "settings not read: %s cannot be copied to be parsed (%s)",
                  qPrintable(fileName(application)), qPrintable(copy.error()));
        return {};
    }
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    settings.beginGroup(section);
    SettingsValues values;
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys)
        values.insert(key, textOf(settings.value(key)));
    return values;
}

void IniSettingsStore::saveAll(const QString& application, const QString& section,
                               const SettingsValues& values)
{
    const QString file = fileName(application);
    // The configuration directory may not exist yet, nor its parent (a first run).
    const QString directory = QFileInfo(file).absolutePath();
    QDir().mkpath(QFileInfo(directory).absolutePath());
    const int made = ::mkdir(QFile::encodeName(directory).constData(), 0777) == 0 ? 0 : errno;
    if (made != 0 && made != EEXIST) {
        qCWarning(chimlarkSettings, "settings not saved: the folder %s cannot be made (%s)",
                  qPrintable(directory), qPrintable(systemErrorText(made)));
        return;
    }
    const Entry entry = openEntry(QFile::encodeName(file));
    switch (entry.kind) {
    case Entry::Untouched:
        qCWarning(chimlarkSettings, "settings not saved: %s is not a file", qPrintable(file));
        return;
    case Entry::Unreadable:
        // Replaced by a file holding these keys alone, it would lose the others.
        qCWarning(chimlarkSettings, "settings not saved: %s cannot be read (%s)", qPrintable(file),
                  qPrintable(systemErrorText(entry.error)));
        return;
    case Entry::Missing:
    case Entry::Replaced:
    case Entry::File:
        break;
    }

    PrivateCopy copy(entry.contents, PrivateCopy::Writing, directory);
    std::optional<QByteArray> contents;
    if (copy.ready()) {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        settings.beginGroup(section);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), storedForm(value.value()));
        settings.endGroup();
        settings.sync();
        if (settings.status() == QSettings::NoError || settings.status() == QSettings::FormatError)
            contents = copy.contents();
    }
    if (!contents) {
        qCWarning(chimlarkSettings, "settings not saved: the new contents of %s cannot be made (%s)",
                  qPrintable(file),
                  qPrintable(copy.ready() ? QStringLiteral("not written by Qt") : copy.error()));
        return;
    }
    const int error = replaceFile(entry, *contents);
    if (error != 0)
        qCWarning(chimlarkSettings, "settings not saved: %s cannot be written (%s)", qPrintable(file),
                  qPrintable(systemErrorText(error)));
}

// A new file beside the old one, renamed over it: a failed write keeps the previous file, and
// nothing is written through a link or into a FIFO. Its mode is the old file's.
int IniSettingsStore::replaceFile(const Entry& entry, const QByteArray& contents)
{
    const QByteArray directory = directoryOf(entry.path);
    const QByteArray base = entry.path.mid(entry.path.lastIndexOf('/') + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            directory + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = 0;
    if (entry.kind == Entry::File && ::fchmod(fd, entry.mode) != 0)
        error = errno;
    if (error == 0 && !writeAllTo(fd, contents))
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), entry.path.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

} // namespace chimlark
