// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"

#include "commands/activitylog.h"
#include "commands/commandenabling.h"
#include "commands/filecommands.h"
#include "unprivileged.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace chimlark::test {

// Gives the file commands a real window and a temporary tree to work on, and reads the results
// back for the tests. A change in dirWave passes its path to filWave, whose Click and PathChange
// bring the commands' enabled state up to date. The commands reach the controls through m_context
// alone, which reads and writes this fixture directly. The controls are children of window, so the
// raw pointers are good as long as window lives.
CommandFixture::CommandFixture()
    : fakes(std::make_unique<FakeServiceSet>(dir.filePath(QStringLiteral("config")))),
      window(std::make_unique<QWidget>()), m_context(std::make_unique<Context>(*this))
{
    dir.createDirectory(QStringLiteral("wave"));
    dir.createDirectory(QStringLiteral("dest"));
    window->resize(640, 400);
    // The volumes belong to fakes, which is declared before window and therefore destroyed after
    // it and its controls.
    dirWave = new DirListBox(fakes->volumes, window.get());
    filWave = new FileListBox(window.get());
    filWave->setPattern(QStringLiteral("*.wav"));
    txtCopyDirectory = new TextBox(window.get());
    txtMessage = new MultiLineTextBox(window.get());
    cmdWave = new CommandButton(QStringLiteral("鳴らす(&Wave)"), window.get());
    cmdCopy = new CommandButton(QStringLiteral("コピー(&Copy)"), window.get());
    cmdDelete = new CommandButton(QStringLiteral("削除(&Delete)"), window.get());
    cmdRename = new CommandButton(QStringLiteral("改名(&Rename)"), window.get());
    spnWave = new SpinButton(window.get());
    QObject::connect(dirWave, &DirListBox::Change, window.get(),
                     [this] { filWave->setPath(dirWave->Path()); });
    QObject::connect(filWave, &FileListBox::Click, window.get(), [this] { UpdateCommandsForSelection(); });
    QObject::connect(filWave, &FileListBox::PathChange, window.get(),
                     [this] { UpdateCommandsForSelection(); });
    window->show();
    window->activateWindow();
    // Tests that compare QApplication::focusWidget() need an active window. A failure only warns,
    // so tests that don't look at the focus can still run.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the command window did not become active");
}

CommandFixture::~CommandFixture() = default;

// Passes each call on to a control or field at the moment it is made and caches nothing, so a
// command sees what a test has just set. It holds a bare reference to the fixture that owns it.
class CommandFixture::Context final : public FileCommandContext
{
public:
    explicit Context(CommandFixture& fixture) : f(fixture) {}

    QString browsedDirectory() const override { return f.dirWave->Path(); }
    int selectedEntry() const override { return f.filWave->ListIndex(); }
    int entryCount() const override { return f.filWave->ListCount(); }
    QString entryName(int index) const override { return f.filWave->List(index); }
    void selectEntry(int index) override { f.filWave->setListIndex(index); }
    void rereadEntries() override { f.filWave->Refresh(); }
    void dropGoneEntries() override { f.filWave->FollowDisk(); }
    QString copyDestination() const override { return f.txtCopyDirectory->Text(); }
    void focusCopyDestination() override { f.txtCopyDirectory->setFocus(Qt::OtherFocusReason); }
    void appendLog(const QString& entry) override { AppendLogLine(*f.txtMessage, entry); }
    int FileIndex() const override { return f.FileIndex; }
    void setFileIndex(int index) override { f.FileIndex = index; }
    qint16 OperationCount() const override { return f.OperationCount; }
    void setOperationCount(qint16 count) override { f.OperationCount = count; }
    void setCommandEnabled(Command command, bool enabled) override
    {
        // The enumerator's value is the index here, so the order must follow that of Command; a
        // new enumerator without an entry would read past the end.
        QWidget* const controls[] = {f.cmdWave, f.cmdCopy, f.cmdDelete, f.cmdRename, f.spnWave};
        controls[static_cast<int>(command)]->setEnabled(enabled);
    }
    QWidget& dialogOwner() override { return *f.window; }
    FontUnits fontUnits() const override { return {}; }
    Services services() const override { return f.fakes->services(); }

private:
    CommandFixture& f;
};

// The main window's own reaction to a selection.
void CommandFixture::UpdateCommandsForSelection()
{
    // The qualification is needed: unqualified, the name would find this member, which takes no
    // argument.
    chimlark::UpdateCommandsForSelection(*m_context);
}

// Depends on the name alone, so a test can call it again for the expected bytes. The second
// argument runs from 200 to 999; names whose hashes leave the same remainder would get equal
// contents.
QByteArray contentsFor(const QString& name)
{
    return waveBytes(0.01, 200 + qHash(name) % 800, 8000);
}

void CommandFixture::openWaveDirectory(const QStringList& names)
{
    // The files are made before the path is set, so the list finds them when it reads the
    // directory.
    for (const QString& name : names)
        dir.createFile(QStringLiteral("wave/") + name, contentsFor(name));
    dirWave->setPath(wavePath());
    // Set directly as well, so the list shows the directory whether or not dirWave reported a
    // change.
    filWave->setPath(dirWave->Path());
    if (filWave->ListCount() > 0)
        filWave->setListIndex(0);
}

void CommandFixture::select(int index)
{
    filWave->setListIndex(index);
}

void CommandFixture::copy()
{
    CopyCommand(*m_context);
}

void CommandFixture::remove()
{
    DeleteCommand(*m_context);
}

void CommandFixture::rename()
{
    RenameCommand(*m_context);
}

void CommandFixture::whenModalOpens(std::function<void(QWidget& dialog)> action)
{
    // Qualified because this member hides the free function of the same name. The count rises
    // before the action runs, so the action already finds its own dialog counted.
    test::whenModalOpens(
        [this, action = std::move(action)](QWidget& dialog) {
            ++m_modalsSeen;
            action(dialog);
        },
        window.get());
}

QStringList CommandFixture::entries() const
{
    QStringList names;
    for (int i = 0; i < filWave->ListCount(); ++i)
        names.append(filWave->List(i));
    return names;
}

QStringList CommandFixture::logLines() const
{
    const QString text = txtMessage->Text();
    // Splitting an empty text would give one empty line, and an empty log would look like one
    // entry.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

QStringList CommandFixture::namesIn(const QString& relative) const
{
    // Hidden and System make leftovers visible, such as a temporary file whose name starts with a
    // dot. Sorting by name lets tests compare whole lists.
    return QDir(dir.filePath(relative))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray CommandFixture::waveContents(const QString& name) const
{
    return dir.contents(QStringLiteral("wave/") + name);
}

} // namespace chimlark::test
