// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/frmfilerename.h"

#include "commands/filerenametexts.h"
#include "core/filenames.h"
#include "core/platformerror.h"
#include "layout/dialoglayouts.h"
#include "services/fileservice.h"
#include "services/messageboxservice.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/errorboundary.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/taborder.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"
#include "widgets/windowkeys.h"

namespace chimlark {

using namespace Qt::StringLiterals;

// Runs the rename dialog from construction to its result. The constructor creates the controls and
// connects their signals first, and only then lets Load lay them out and fill them, since the
// later steps use the control pointers and the connected handlers. Each text change compares the
// box with m_fileName to enable the rename button, and a click on it checks the extension, calls
// the file service and accepts. m_fileName is the shared state: it stays the old name through
// every failed attempt, so the dialog can remain open for another try.
frmFileRename::frmFileRename(QString directory, QString fileName, FontUnits units, Services services,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_directory(std::move(directory)), m_fileName(std::move(fileName)), m_units(units), m_services(services)
{
    setWindowTitle(design().caption(u"frmFileRename"_s));
    setFont(defaultGothicFont());
    setModal(true);
    createControls();
    Load();
}

// The controls are Qt children of the dialog or of its frames, so Qt's parent ownership deletes
// them and the raw pointers need no cleanup here.
frmFileRename::~frmFileRename() = default;

// Only the end of the name counts, in either letter case: "take.WAV" passes, "take.wav.bak" does
// not, and a bare ".wav" does.
bool frmFileRename::hasWaveExtension(const QString& name)
{
    return hasWaveSuffix(name);
}

// The table is built on the first call and shared by all later ones. Its row names are the keys
// that createControls and placedControls look up, so a name changed here must change there too.
// Controls inside a frame are placed relative to that frame: the text box starts at 210 and is
// 6735 wide, ending at 6945 within the frame's 7155. The last number is the tab place, which the
// window's own row lacks.
const DesignTable& frmFileRename::design()
{
    static const DesignTable table{
        {u"frmFileRename"_s, filerename_texts::Caption.toString(), {1020, 1470, 7695, 3690}},
        {u"fraOldFileName"_s, filerename_texts::OldFileNameCaption.toString(), {315, 210, 7155, 1170}, 0},
        {u"lblOldFileName"_s, {}, {315, 420, 6630, 540}, 1},
        {u"fraNewFileName"_s, filerename_texts::NewFileNameCaption.toString(), {315, 1680, 7155, 855}, 2},
        {u"txtNewFileName"_s, {}, {210, 315, 6735, 330}, 3},
        {u"cmdCancel"_s, filerename_texts::CancelCaption.toString(), {3675, 2730, 1485, 540}, 4},
        {u"cmdRename"_s, filerename_texts::RenameCaption.toString(), {5460, 2730, 1800, 540}, 5},
    };
    return table;
}

// Must run before anything else that touches the controls, because placedControls and layoutDialog
// use the pointers it sets.
void frmFileRename::createControls()
{
    const DesignTable& d = design();
    setObjectName(u"frmFileRename"_s);
    m_fraOldFileName = new Frame(d.caption(u"fraOldFileName"_s), this);
    m_lblOldFileName = new Label(QString(), m_fraOldFileName);
    m_fraNewFileName = new Frame(d.caption(u"fraNewFileName"_s), this);
    m_txtNewFileName = new TextBox(m_fraNewFileName);
    m_cmdCancel = new CommandButton(d.caption(u"cmdCancel"_s), this);
    m_cmdRename = new CommandButton(d.caption(u"cmdRename"_s), this);
    nameDialogControls(*this, d, placedControls());

    m_keys = new WindowKeys(this);
    m_keys->setDefaultButton(m_cmdRename);
    m_keys->setCancelButton(m_cmdCancel);

    m_txtNewFileName->setAccessibleName(filerename_texts::NewFileNameCaption.toString());
    m_txtNewFileName->setAccessibleDescription(filerename_texts::NewFileNameDescription.toString());

    connect(m_txtNewFileName, &TextBox::Change, this, &frmFileRename::txtNewFileName_Change);
    connect(m_cmdRename, &QPushButton::clicked, this, &frmFileRename::cmdRename_Click);
    // The close box rejects the dialog too: both are the same as Cancel.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Design-time geometry, then centred on the screen.
void frmFileRename::layoutDialog()
{
    layOutDialog(*this, design(), placedControls(), m_units, [this](FontUnits units, QSizeF screenTwips) {
        FileRenameDialogControls controls{
            .window = *this,
            .fraOldFileName = *m_fraOldFileName,
            .lblOldFileName = *m_lblOldFileName,
            .fraNewFileName = *m_fraNewFileName,
            .txtNewFileName = *m_txtNewFileName,
            .cmdCancel = *m_cmdCancel,
            .cmdRename = *m_cmdRename,
        };
        LayoutFileRenameDialog(controls, units, screenTwips);
    });
}

// Pairs each control with its row name in design(); the same list serves both the naming in
// createControls and the layout.
PlacedControls frmFileRename::placedControls() const
{
    return {{m_fraOldFileName, u"fraOldFileName"_s}, {m_lblOldFileName, u"lblOldFileName"_s},
            {m_fraNewFileName, u"fraNewFileName"_s}, {m_txtNewFileName, u"txtNewFileName"_s},
            {m_cmdCancel, u"cmdCancel"_s},           {m_cmdRename, u"cmdRename"_s}};
}

// The layout comes first because showOldFileName shortens the name to the label's width, which is
// only final once the label has been placed.
void frmFileRename::Load()
{
    layoutDialog();
    showOldFileName();
    // The name goes in as stored, not in its display form, because txtNewFileName_Change compares
    // the box with m_fileName itself.
    m_txtNewFileName->setText(m_fileName);
    // Writing the same text raises no Change; the button must start disabled all the same.
    txtNewFileName_Change();
    m_txtNewFileName->setFocus(Qt::OtherFocusReason);
}

void frmFileRename::showOldFileName()
{
    // A long name is cut in the middle, where its start and its extension both stay readable.
    const QString name = displayFileName(m_fileName);
    // The width inside the label's margins is the limit for the shortened text.
    const int room = m_lblOldFileName->contentsRect().width();
    const QString shown = m_lblOldFileName->fontMetrics().elidedText(name, Qt::ElideMiddle, room);
    m_lblOldFileName->setCaption(shown);
    // The tooltip and the accessible name carry the uncut name, so shortening the caption loses
    // nothing for the user.
    m_lblOldFileName->setToolTip(name);
    m_lblOldFileName->setAccessibleName(name);
}

// The comparison is exact, so a change of letter case alone, such as "a.wav" to "A.wav", enables
// the button, and typing the old name back disables it again.
void frmFileRename::txtNewFileName_Change()
{
    m_cmdRename->setEnabled(m_txtNewFileName->Text() != m_fileName);
}

// Both failure paths show a message, return the focus to the text box and leave without accept(),
// so the dialog stays open with the typed text intact.
void frmFileRename::cmdRename_Click()
{
    const QString newName = m_txtNewFileName->Text();
    if (!hasWaveExtension(newName)) {
        m_services.messages.ShowMessage(filerename_texts::NotWaveExtension.toString(),
                                        MessageBoxService::OkStop);
        m_txtNewFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        // The two parts are joined without adding a separator, so m_directory has to end in one:
        // "/music/" and "a.wav" give "/music/a.wav".
        m_services.files.rename(m_directory + m_fileName, m_directory + newName);
    } catch (const std::exception&) {
        m_services.messages.ShowMessage(filerename_texts::RenameFailed.toString() + caughtErrorText(),
                                        MessageBoxService::OkStop);
        m_txtNewFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached only when the rename did not throw. The new name is stored before accept(), so
    // newFileName() is already right for whoever is told that the dialog has finished.
    m_fileName = newName;
    accept();
}

} // namespace chimlark
