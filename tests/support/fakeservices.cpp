// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "fakeservices.h"

#include "media/trash.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"

namespace chimlark::test {

void FakeSound::play(const QString& path)
{
    // Recorded before the callback runs, so onPlay already finds this path at the end of played.
    played.append(path);
    if (onPlay)
        onPlay(path);
}

MessageBoxService::Answer FakeMessageBox::ShowMessage(const QString& prompt, Style style,
                                                      const QString& title)
{
    shown.append({prompt, style, title});
    // Runs before the script is consulted, so onShow can still queue the answer to this very
    // message.
    if (onShow)
        onShow(shown.last());
    if (!answers.empty()) {
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With the script used up, a YesNoQuestion gets Yes and every other style gets Ok.
    return style == YesNoQuestion ? Yes : Ok;
}

void FakeHelp::show(QWidget* owner, const QString& helpFile, int command, int topic)
{
    requests.append({owner, helpFile, command, topic});
}

void FakePointer::SetBusyPointer(Shape shape)
{
    changes.append(shape);
}

FakeServiceSet::FakeServiceSet(const QString& configDirectory)
    : settings(std::make_unique<IniSettingsStore>(configDirectory)),
      files(std::make_unique<PosixFileService>()), trash(std::make_unique<GioTrash>())
{}

// Defined here because deleting through the unique_ptr members needs the complete types, which the
// header only forward-declares.
FakeServiceSet::~FakeServiceSet() = default;

Services FakeServiceSet::services()
{
    // facts is dereferenced at this call, so repointing it must come first.
    return Services{*settings, *files, *trash, sound, help, messages, beep, pointer, volumes, *facts};
}

} // namespace chimlark::test
