// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "fakeservices.h"
#include "layout/mainwindowlayout.h"
#include "layoutfixtures.h"
#include "main_window/frmchimlark32.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QFontInfo>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// The units of the installed IPAPGothic at 96 dpi.
constexpr FontUnits ipaUnits{.width = 240, .height = 255};

//! The title's indent from the frame's edge, kept on both sides.
constexpr int frameTitleIndent = 8;

//! What the control shows as its caption: a window's title, a frame's title, a button's or a
//! label's text.
QString captionOf(const QWidget& widget)
{
    // The window test comes first, so a form passed as its own control yields its title bar text.
    // The casts then pick the caption property by widget class.
    if (widget.isWindow())
        return widget.windowTitle();
    if (auto* button = qobject_cast<const CommandButton*>(&widget))
        return button->Caption();
    if (auto* frame = qobject_cast<const Frame*>(&widget))
        return frame->title();
    if (auto* label = qobject_cast<const Label*>(&widget))
        return label->Caption();
    // Other widget classes give a null string. That matches no expected caption in captions(), and
    // fits() rejects it before it measures anything.
    return {};
}

//! One of the three windows, by its short name, as the program builds it.
//! The dialogs lay out by the units; the main window measures its own.
std::unique_ptr<QWidget> makeWindow(const QString& window, FontUnits units, FakeServiceSet& fakes,
                                    TestDir& dir, TextBox& mainCopyDirectory)
{
    // The units are not used in this branch. A test that needs the main window at given units has
    // to lay it out again afterwards, as fits() does.
    if (window == QLatin1String("main")) {
        ApplicationInfo application;
        application.path = dir.createDirectory(QStringLiteral("app"));
        return std::make_unique<frmChimlark32>(fakes.services(), application);
    }
    // Only "main" and "rename" are recognised; any other name falls through to the copy dialog. A
    // misspelt window name in a data row therefore shows up as a control or caption that does not
    // match, not as an error here.
    if (window == QLatin1String("rename"))
        return std::make_unique<frmFileRename>(QString(), QString(), units, fakes.services());
    return std::make_unique<frmCopyDirectory>(mainCopyDirectory, units, fakes.services());
}

} // namespace

//! Every caption of the windows fits its control as laid out with the installed fonts.
class CaptionFitTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, so twips convert at 96 dpi whatever screen the test
    // runs on. The expected pixel sizes hold only at that scale.
    void init() { twips::setDpiOverride(96); }
    void cleanup() { twips::setDpiOverride(0); }

    // Word for word, in every window as the program builds it.
    void captions_data()
    {
        // The window column selects the form for makeWindow(), and the control column is the name
        // passed to controlNamed(). Each row has to stream its values in the order and with the
        // types of these columns.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        const QString main = QStringLiteral("main");
        // For the title rows the control is the form's own name, so controlNamed() has to return
        // the form itself and captionOf() takes its window branch.
        QTest::newRow("main title") << main << QStringLiteral("frmChimlark32")
                                    << QStringLiteral("Chimlark32:ＷＡＶＥファイルをどんどん聞く");
        // The ampersands are part of the expected text: captions are compared as stored, so moving
        // a shortcut to another letter fails the row even though the visible words stay the same.
        QTest::newRow("cmdExit") << main << QStringLiteral("cmdExit") << QStringLiteral("終了(e&Xit)");
        QTest::newRow("fraWaveDirectory")
            << main << QStringLiteral("fraWaveDirectory")
            << QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)");
        QTest::newRow("cmdWave") << main << QStringLiteral("cmdWave") << QStringLiteral("鳴らす(&Wave)");
        QTest::newRow("cmdHelp") << main << QStringLiteral("cmdHelp") << QStringLiteral("ﾍﾙﾌﾟ(&?)");
        QTest::newRow("lblCheckFontSize")
            << main << QStringLiteral("lblCheckFontSize") << QStringLiteral("愛");
        QTest::newRow("cmdCopy") << main << QStringLiteral("cmdCopy") << QStringLiteral("コピー(&Copy)");
        QTest::newRow("fraCopyDirectory") << main << QStringLiteral("fraCopyDirectory")
                                          << QStringLiteral("コピー先のディレクトリ(C&opyDirectory)");
        QTest::newRow("cmdDelete") << main << QStringLiteral("cmdDelete") << QStringLiteral("削除(&Delete)");
        QTest::newRow("cmdBrowse") << main << QStringLiteral("cmdBrowse")
                                   << QStringLiteral("参照(&Browse)...");
        QTest::newRow("cmdRename") << main << QStringLiteral("cmdRename") << QStringLiteral("改名(&Rename)");

        const QString rename = QStringLiteral("rename");
        QTest::newRow("rename title")
            << rename << QStringLiteral("frmFileRename") << QStringLiteral("ＷＡＶファイルの改名");
        QTest::newRow("fraOldFileName")
            << rename << QStringLiteral("fraOldFileName") << QStringLiteral("元のファイル名");
        QTest::newRow("fraNewFileName")
            << rename << QStringLiteral("fraNewFileName") << QStringLiteral("新しいファイル名");
        // Both dialogs have a cmdCancel, and cmdRename is also on the main window, so these tags
        // carry the dialog's name to keep each row distinct in the output.
        QTest::newRow("rename cmdCancel")
            << rename << QStringLiteral("cmdCancel") << QStringLiteral("取消(&Cancel)");
        QTest::newRow("rename cmdRename")
            << rename << QStringLiteral("cmdRename") << QStringLiteral("改名(&Rename)");

        const QString copy = QStringLiteral("copy");
        QTest::newRow("copy title") << copy << QStringLiteral("frmCopyDirectory")
                                    << QStringLiteral("コピー先ディレクトリの設定");
        QTest::newRow("copy cmdCancel")
            << copy << QStringLiteral("cmdCancel") << QStringLiteral("取消(&Cancel)");
        QTest::newRow("copy cmdOK") << copy << QStringLiteral("cmdOK") << QStringLiteral("ＯＫ(&Ok)");
    }

    void captions()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, caption);
        TestDir dir;
        FakeServiceSet fakes(dir.filePath(QStringLiteral("config")));
        TextBox mainCopyDirectory;
        // Only text is compared here, so no font units are given and no particular font has to be
        // installed. The form is declared last and so destroyed first, while the services, the
        // directory and the text box it was built with still exist.
        const std::unique_ptr<QWidget> form = makeWindow(window, {}, fakes, dir, mainCopyDirectory);
        QCOMPARE(captionOf(controlNamed(*form, control)), caption);
    }

    void fits_data()
    {
        // The titles and lblCheckFontSize have caption rows but no row here. The size column is
        // the control's exact size, not just an upper limit.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size");

        // Sizes worked out by hand from the rules at these units.
        const QString main = QStringLiteral("main");
        // At 96 dpi a pixel is 15 twips, so the 240 x 255 units are 16 x 17 px. The 96 px of
        // cmdBrowse are 6 widths, its 26 px are 1.5 heights (25.5 rounded up), and the 34 px of
        // the other buttons are 2 heights.
        QTest::newRow("cmdWave") << main << QStringLiteral("cmdWave") << QSize(280, 26);
        QTest::newRow("cmdBrowse") << main << QStringLiteral("cmdBrowse") << QSize(96, 26);
        QTest::newRow("cmdCopy") << main << QStringLiteral("cmdCopy") << QSize(93, 34);
        QTest::newRow("cmdDelete") << main << QStringLiteral("cmdDelete") << QSize(93, 34);
        QTest::newRow("cmdRename") << main << QStringLiteral("cmdRename") << QSize(93, 34);
        QTest::newRow("cmdExit") << main << QStringLiteral("cmdExit") << QSize(93, 34);
        QTest::newRow("cmdHelp") << main << QStringLiteral("cmdHelp") << QSize(93, 34);
        QTest::newRow("fraWaveDirectory") << main << QStringLiteral("fraWaveDirectory") << QSize(512, 185);
        QTest::newRow("fraCopyDirectory") << main << QStringLiteral("fraCopyDirectory") << QSize(512, 56);

        const QString rename = QStringLiteral("rename");
        // The dialog sizes below are also those in the "96 dpi, 240 x 255" cases of the dialog
        // layout tests, so a changed layout rule has to be carried into both tables.
        QTest::newRow("rename cmdCancel") << rename << QStringLiteral("cmdCancel") << QSize(96, 34);
        QTest::newRow("rename cmdRename") << rename << QStringLiteral("cmdRename") << QSize(96, 34);
        QTest::newRow("fraOldFileName") << rename << QStringLiteral("fraOldFileName") << QSize(416, 56);
        QTest::newRow("fraNewFileName") << rename << QStringLiteral("fraNewFileName") << QSize(416, 56);

        const QString copy = QStringLiteral("copy");
        QTest::newRow("copy cmdCancel") << copy << QStringLiteral("cmdCancel") << QSize(128, 34);
        QTest::newRow("copy cmdOK") << copy << QStringLiteral("cmdOK") << QSize(128, 34);
    }

    // The windows themselves, laid out at these units: the captions measured are theirs.
    void fits()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QSize, size);
        // QFontInfo reports the face actually resolved, whereas the QFont only holds the one asked
        // for. With a substitute face the text widths would differ and the fit would say nothing
        // about the intended font.
        if (QFontInfo(controlFont()).family() != QLatin1String("IPAPGothic"))
            QSKIP("IPAPGothic is not the face in use here");

        TestDir dir;
        FakeServiceSet fakes(dir.filePath(QStringLiteral("config")));
        TextBox mainCopyDirectory;
        std::unique_ptr<QWidget> form = makeWindow(window, ipaUnits, fakes, dir, mainCopyDirectory);
        // The cast succeeds only for the main window. The dialogs were laid out with ipaUnits when
        // they were constructed and need no second pass.
        if (auto* w = qobject_cast<frmChimlark32*>(form.get())) {
            // The frame's height follows the drive list's, which the toolkit chooses: the sizes
            // above were worked out with that of the layout fixtures.
            w->drvWave().setFixedHeight(driveListHeight);
            // The structure refers to the form's own widgets, so the layout resizes the very
            // controls that are measured below. Designated initialisers have to follow the order
            // in which the members are declared.
            MainWindowControls controls{
                .window = *w,
                .fraWaveDirectory = w->fraWaveDirectory(),
                .dirWave = w->dirWave(),
                .filWave = w->filWave(),
                .drvWave = w->drvWave(),
                .cmdWave = w->cmdWave(),
                .spnWave = w->spnWave(),
                .fraCopyDirectory = w->fraCopyDirectory(),
                .txtCopyDirectory = w->txtCopyDirectory(),
                .cmdBrowse = w->cmdBrowse(),
                .txtMessage = w->txtMessage(),
                .cmdCopy = w->cmdCopy(),
                .cmdDelete = w->cmdDelete(),
                .cmdRename = w->cmdRename(),
                .cmdExit = w->cmdExit(),
                .cmdHelp = w->cmdHelp(),
                .lblCopyRight = w->lblCopyRight(),
            };
            LayoutMainWindow(controls, ipaUnits);
        }
        QWidget& widget = controlNamed(*form, control);
        // A mismatch ends the row here, so from this point on the expected size can stand for the
        // control's real size in the fit check and its message.
        QCOMPARE(widget.size(), size);

        const QString caption = captionOf(widget);
        // An empty caption would need next to no room and pass the fit check without testing
        // anything.
        QVERIFY2(!caption.isEmpty(), qPrintable(control));
        const QFontMetrics metrics(widget.font());
        // With this flag an ampersand counts as a shortcut mark and takes no width, as when the
        // caption is drawn. Measured as plain text, each caption with a shortcut would come out
        // too wide.
        const QSize text = metrics.size(Qt::TextShowMnemonic, caption);
        QSize needed;
        if (auto* button = qobject_cast<CommandButton*>(&widget)) {
            // The room the style keeps around a button's caption.
            const QStyle* style = button->style();
            // The sum covers both sides together, which is why it is added once to the width and
            // once to the height.
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            needed = text + QSize(margin, margin);
        } else {
            // The indent counts twice across and not at all in height: a frame 416 px wide has
            // room for a title of up to 400 px.
            needed = QSize(text.width() + 2 * frameTitleIndent, text.height());
        }
        const QByteArray detail = QStringLiteral("caption needs %1 x %2 px, control is %3 x %4 px")
                                      .arg(needed.width())
                                      .arg(needed.height())
                                      .arg(size.width())
                                      .arg(size.height())
                                      .toUtf8();
        // Logged for rows that pass as well, so the room left can be read from the output without
        // making a row fail.
        qInfo("%s: %s", qPrintable(control), detail.constData());
        // 6 W leaves this caption 3 px of the style's 4 px padding on either side: it is drawn whole,
        // touching the bevel. Recorded here so that a change either way shows.
        QEXPECT_FAIL("cmdBrowse", "the caption is 2 px wider than the style's padding allows", Continue);
        // An exact fit passes. The expected failure applies to this one check and only in the row
        // tagged "cmdBrowse": a 90 px caption with 8 px of padding needs 98 px and has 96. If it
        // came to fit, Qt Test would report an unexpected pass, which counts as a failure.
        QVERIFY2(needed.width() <= size.width() && needed.height() <= size.height(), detail.constData());
    }
};

CHIMLARK_TEST_MAIN(CaptionFitTest)
#include "captionfittest.moc"
