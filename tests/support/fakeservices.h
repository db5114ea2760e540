// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "media/wavefacts.h"
#include "services/beepservice.h"
#include "services/helpservice.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "services/services.h"
#include "services/soundservice.h"
#include "services/volumeservice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace chimlark {
class FileService;
class SettingsStore;
class Trash;
} // namespace chimlark

namespace chimlark::test {

//! Records every file it is asked to play; onPlay runs while "playing".
class FakeSound : public SoundService
{
public:
    void play(const QString& path) override;
    //! Counted, so that a test can tell that Escape or a termination stopped the sound.
    void stop() override { ++stops; }

    QStringList played;
    std::function<void(const QString& path)> onPlay;
    int stops = 0;
};

//! Tells each file the same facts, and records the files asked about.
class FakeFacts : public FileFacts
{
public:
    FileDescription describe(const QString& path) override
    {
        asked.append(path);
        return facts;
    }

    FileDescription facts;
    QStringList asked;
};

struct ShownMessage
{
    QString prompt;
    MessageBoxService::Style style;
    QString title;
};

//! Records each message and answers from a script (default: the first button's answer).
class FakeMessageBox : public MessageBoxService
{
public:
    Answer ShowMessage(const QString& prompt, Style style, const QString& title = defaultTitle()) override;

    QList<ShownMessage> shown;
    std::deque<MessageBoxService::Answer> answers;
    std::function<void(const ShownMessage&)> onShow;
};

struct HelpRequest
{
    QWidget* owner;
    QString helpFile;
    int command;
    int topic;
};

class FakeHelp : public HelpService
{
public:
    void show(QWidget* owner, const QString& helpFile, int command, int topic) override;
    QList<HelpRequest> requests;
};

class FakeBeep : public BeepService
{
public:
    void beep() override { ++count; }
    int count = 0;
};

//! Records each pointer change; busy tells the current shape.
class FakePointer : public PointerService
{
public:
    void SetBusyPointer(Shape shape) override;
    QList<Shape> changes;
    bool busy() const { return !changes.isEmpty() && changes.last() == Hourglass; }
};

//! Drives named by the test (directories standing in for volumes), some of them unavailable.
class FakeVolumes : public VolumeService
{
public:
    QStringList drives() override { return roots; }
    bool isAvailable(const QString& root) override
    {
        return roots.contains(root) && !unavailable.contains(root);
    }

    QStringList roots{QStringLiteral("/")};
    QStringList unavailable;
};

//! Fakes for the services that reach the user, with the real file, trash, settings and facts
//! services.
struct FakeServiceSet
{
    explicit FakeServiceSet(const QString& configDirectory);
    ~FakeServiceSet();

    Services services();

    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<FileService> files;
    //! The real trash (the media module's), in the desktop's data directory the test gives.
    std::unique_ptr<Trash> trash;
    FakeSound sound;
    FakeHelp help;
    FakeMessageBox messages;
    FakeBeep beep;
    FakePointer pointer;
    FakeVolumes volumes;
    //! The header is read as the program reads it.
    WaveFileFacts waveFacts;
    //! What the window is handed; a test may point it at other facts before the window is made.
    FileFacts* facts = &waveFacts;
};

} // namespace chimlark::test
