// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "copy_directory_dialog/frmcopydirectory.h"

#include "copy_directory_dialog/copydirectorytexts.h"
#include "core/logging.h"
#include "core/platformerror.h"
#include "layout/dialoglayouts.h"
#include "services/messageboxservice.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/errorboundary.h"
#include "widgets/fonts.h"
#include "widgets/taborder.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"
#include "widgets/widgettexts.h"
#include "widgets/windowkeys.h"

namespace chimlark {

using namespace Qt::StringLiterals;

// Lets the user pick a copy destination by drive, by directory or by typing, and hands the text
// back on OK. A drive change is passed to the directory list, whose own Change writes its path
// into the text box, so the text box ends up holding the current choice whichever way it was made.
// Load fills this chain from the main window's box after createControls has connected it. The
// dialog keeps a reference to that box, which must therefore outlive it, and writes to it only in
// cmdOK_Click.
frmCopyDirectory::frmCopyDirectory(TextBox& mainCopyDirectory, FontUnits units, Services services,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_mainCopyDirectory(mainCopyDirectory), m_units(units), m_services(services)
{
    setWindowTitle(design().caption(u"frmCopyDirectory"_s));
    setFont(defaultGothicFont());
    setModal(true);
    createControls();
    Load();
}

// Qt deletes the child controls with the dialog; the main window's text box is only referenced and
// is left alone.
frmCopyDirectory::~frmCopyDirectory() = default;

// Built once, on the first call. Row names are the keys used by createControls and placedControls
// and must match them. The rows are stacked by hand: the directory list runs from 525 to 525 +
// 2340 = 2865, leaving 75 twips before the text box at 2940, so a taller list needs the text box
// and the window moved as well.
const DesignTable& frmCopyDirectory::design()
{
    // The drive list keeps the height the toolkit gives it.
    static const DesignTable table{
        {u"frmCopyDirectory"_s, copydirectory_texts::Caption.toString(), {1140, 1515, 6210, 3360}},
        {u"drvCopy"_s, {}, {105, 105, 4215, 0}, 0},
        {u"dirCopy"_s, {}, {105, 525, 4215, 2340}, 1},
        {u"cmdCancel"_s, copydirectory_texts::CancelCaption.toString(), {4410, 105, 1695, 540}, 2},
        {u"cmdOK"_s, copydirectory_texts::OkCaption.toString(), {4410, 735, 1695, 540}, 3},
        {u"txtCopyDirectory"_s, u"Text1"_s, {105, 2940, 6000, 330}, 4},
    };
    return table;
}

// Creates the controls in full before the key handling and the signals that refer to them. Nothing
// here shows the destination yet; that is left to Load.
void frmCopyDirectory::createControls()
{
    const DesignTable& d = design();
    setObjectName(u"frmCopyDirectory"_s);
    m_drvCopy = new DriveListBox(m_services.volumes, this);
    m_dirCopy = new DirListBox(m_services.volumes, this);
    m_cmdCancel = new CommandButton(d.caption(u"cmdCancel"_s), this);
    m_cmdCancel->setFont(controlFont());
    m_cmdOK = new CommandButton(d.caption(u"cmdOK"_s), this);
    m_cmdOK->setFont(controlFont());
    m_txtCopyDirectory = new TextBox(this);
    // The design's text is only a starting value that Load replaces. It is set before the signals
    // are connected, so none of the dialog's handlers runs for it.
    m_txtCopyDirectory->setText(d.caption(u"txtCopyDirectory"_s));
    nameDialogControls(*this, d, placedControls());

    m_drvCopy->setAccessibleName(copydirectory_texts::DrivesName.toString());
    m_drvCopy->setAccessibleDescription(copydirectory_texts::DrivesDescription.toString());
    m_dirCopy->setAccessibleName(copydirectory_texts::DirectoriesName.toString());
    m_dirCopy->setAccessibleDescription(copydirectory_texts::DirectoriesDescription.toString());
    m_txtCopyDirectory->setAccessibleName(copydirectory_texts::CopyDirectoryName.toString());
    m_txtCopyDirectory->setAccessibleDescription(copydirectory_texts::CopyDirectoryDescription.toString());

    m_keys = new WindowKeys(this);
    m_keys->setDefaultButton(m_cmdOK);
    m_keys->setCancelButton(m_cmdCancel);
    // Enter on the directory list opens the highlighted directory, as in the main window.
    m_keys->exemptFromEnter(m_dirCopy);

    // These connections must exist before Load runs, because Load relies on dirCopy_Change to
    // bring the list's path back into the text box.
    connect(m_drvCopy, &DriveListBox::Change, this, &frmCopyDirectory::drvCopy_Change);
    connect(m_dirCopy, &DirListBox::Change, this, &frmCopyDirectory::dirCopy_Change);
    connect(m_txtCopyDirectory, &TextBox::Change, this, &frmCopyDirectory::txtCopyDirectory_Change);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmCopyDirectory::cmdOK_Click);
    // The close box rejects the dialog too: both are the same as Cancel.
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Design-time geometry, then centred on the screen. The drive list keeps the height the
// toolkit gives it.
void frmCopyDirectory::layoutDialog()
{
    layOutDialog(*this, design(), placedControls(), m_units, [this](FontUnits units, QSizeF screenTwips) {
        CopyDirectoryDialogControls controls{
            .window = *this,
            .drvCopy = *m_drvCopy,
            .dirCopy = *m_dirCopy,
            .txtCopyDirectory = *m_txtCopyDirectory,
            .cmdCancel = *m_cmdCancel,
            .cmdOK = *m_cmdOK,
        };
        LayoutCopyDirectoryDialog(controls, units, screenTwips);
    });
}

// Ties each control to its row in design(). A control added to the dialog needs an entry here to
// be named and placed with the others.
PlacedControls frmCopyDirectory::placedControls() const
{
    return {{m_drvCopy, u"drvCopy"_s},
            {m_dirCopy, u"dirCopy"_s},
            {m_cmdCancel, u"cmdCancel"_s},
            {m_cmdOK, u"cmdOK"_s},
            {m_txtCopyDirectory, u"txtCopyDirectory"_s}};
}

// The order matters: the text box takes the main window's text first, and the list is then pointed
// at it. If that fails, the text is already in place and needs no restoring.
void frmCopyDirectory::Load()
{
    layoutDialog();
    m_txtCopyDirectory->setText(m_mainCopyDirectory.Text());
    try {
        // On success the directory list's Change writes its own form of the path back.
        m_dirCopy->setPath(m_txtCopyDirectory->Text());
    } catch (const PlatformError& error) {
        // Not a usable directory (empty, say, before the first copy): the list stays where it was
        // and the text as the main window had it.
        qCInfo(chimlarkFolders, "copy destination not shown: %s", qUtf8Printable(errorText(error)));
    }
    // Runs whether or not the path could be opened, so the dialog starts on the drive list either
    // way.
    m_drvCopy->setFocus(Qt::OtherFocusReason);
}

// The text box is not touched here: it follows when the directory list reports its new path
// through dirCopy_Change. The message service is passed along for changeDrive to use.
void frmCopyDirectory::drvCopy_Change()
{
    changeDrive(*m_dirCopy, m_drvCopy->Drive(), m_services.messages);
}

// The list's path replaces whatever the text box held, including text typed by hand. Nothing runs
// the other way: typing does not move the list.
void frmCopyDirectory::dirCopy_Change()
{
    m_txtCopyDirectory->setText(m_dirCopy->Path());
}

// Puts the caret behind the last character: for "/data/wav", nine characters long, the position is
// 9. An empty text gives 0.
void frmCopyDirectory::txtCopyDirectory_Change()
{
    m_txtCopyDirectory->setSelStart(int(m_txtCopyDirectory->Text().size()));
}

// Takes the text box rather than the list's path, so a typed directory that the list never opened
// is handed back as well.
void frmCopyDirectory::cmdOK_Click()
{
    m_mainCopyDirectory.setText(m_txtCopyDirectory->Text());
    accept();
}

// The dialog lives on the stack, and exec() blocks until it closes, so the references it holds
// need to last only for this call. The result of exec() is not needed, because OK has already
// written the text back.
void showCopyDirectoryDialog(TextBox& mainCopyDirectory, FontUnits units, Services services, QWidget* owner)
{
    frmCopyDirectory dialog(mainCopyDirectory, units, services, owner);
    dialog.exec();
}

} // namespace chimlark
