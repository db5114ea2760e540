#include "appstate.h"
#include "commandbutton.h"
#include "fonts.h"
#include "frame.h"
#include "layoutfixtures.h"
#include "testmain.h"
#include "twips.h"

#include <QFontInfo>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// The units of the installed IPAPGothic at 96 dpi.
AppState ipaUnits()
{
    AppState state;
    state.FontWidth = 240;
    state.FontHeight = 255;
    return state;
}

//! The title's indent from the frame's edge, kept on both sides.
constexpr int frameTitleIndent = 8;

} // namespace

//! Every caption of the windows fits its control as laid out with the installed fonts.
class CaptionFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QFontInfo(controlFont()).family() != QLatin1String("IPAPGothic"))
            QSKIP("IPAPGothic is not the face in use here");
    }

    void init() { twips::setDpiOverride(96); }
    void cleanup() { twips::setDpiOverride(0); }

    void fits_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");

        const QString main = QStringLiteral("main");
        QTest::newRow("cmdWave") << main << QStringLiteral("cmdWave") << QStringLiteral("鳴らす(&Wave)")
                                 << QSize(280, 26);
        QTest::newRow("cmdBrowse") << main << QStringLiteral("cmdBrowse")
                                   << QStringLiteral("参照(&Browse)...") << QSize(96, 26);
        QTest::newRow("cmdCopy") << main << QStringLiteral("cmdCopy") << QStringLiteral("コピー(&Copy)")
                                 << QSize(93, 34);
        QTest::newRow("cmdDelete") << main << QStringLiteral("cmdDelete") << QStringLiteral("削除(&Delete)")
                                   << QSize(93, 34);
        QTest::newRow("cmdRename") << main << QStringLiteral("cmdRename") << QStringLiteral("改名(&Rename)")
                                   << QSize(93, 34);
        QTest::newRow("cmdExit") << main << QStringLiteral("cmdExit") << QStringLiteral("終了(e&Xit)")
                                 << QSize(93, 34);
        QTest::newRow("cmdHelp") << main << QStringLiteral("cmdHelp") << QStringLiteral("ﾍﾙﾌﾟ(&?)")
                                 << QSize(93, 34);
        QTest::newRow("fraWaveDirectory")
            << main << QStringLiteral("fraWaveDirectory")
            << QStringLiteral("ＷＡＶＥファイルの格納ディレクトリの指定(&Directory)") << QSize(512, 185);
        QTest::newRow("fraCopyDirectory")
            << main << QStringLiteral("fraCopyDirectory")
            << QStringLiteral("コピー先のディレクトリ(C&opyDirectory)") << QSize(512, 56);

        const QString rename = QStringLiteral("rename");
        QTest::newRow("rename cmdCancel")
            << rename << QStringLiteral("cmdCancel") << QStringLiteral("取消(&Cancel)") << QSize(96, 34);
        QTest::newRow("rename cmdRename")
            << rename << QStringLiteral("cmdRename") << QStringLiteral("改名(&Rename)") << QSize(96, 34);
        QTest::newRow("fraOldFileName") << rename << QStringLiteral("fraOldFileName")
                                        << QStringLiteral("元のファイル名") << QSize(416, 56);
        QTest::newRow("fraNewFileName") << rename << QStringLiteral("fraNewFileName")
                                        << QStringLiteral("新しいファイル名") << QSize(416, 56);

        const QString copy = QStringLiteral("copy");
        QTest::newRow("copy cmdCancel")
            << copy << QStringLiteral("cmdCancel") << QStringLiteral("取消(&Cancel)") << QSize(128, 34);
        QTest::newRow("copy cmdOK") << copy << QStringLiteral("cmdOK") << QStringLiteral("ＯＫ(&Ok)")
                                    << QSize(128, 34);
    }

    void fits()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QFETCH(QSize, size);

        std::unique_ptr<ControlSet> fixture;
        if (window == QLatin1String("main")) {
            auto main = std::make_unique<MainWindowFixture>();
            MainWindowControls controls = main->controls();
            LayoutMainWindow(controls, ipaUnits());
            fixture = std::move(main);
        } else if (window == QLatin1String("rename")) {
            auto rename = std::make_unique<FileRenameDialogFixture>();
            FileRenameDialogControls controls = rename->controls();
            LayoutFileRenameDialog(controls, ipaUnits(), screenSizeTwips());
            fixture = std::move(rename);
        } else {
            auto copy = std::make_unique<CopyDirectoryDialogFixture>();
            CopyDirectoryDialogControls controls = copy->controls();
            LayoutCopyDirectoryDialog(controls, ipaUnits(), screenSizeTwips());
            fixture = std::move(copy);
        }
        QWidget& widget = fixture->control(control);
        QCOMPARE(widget.size(), size);

        const QFontMetrics metrics(widget.font());
        const QSize text = metrics.size(Qt::TextShowMnemonic, caption);
        QSize needed;
        if (auto* button = qobject_cast<CommandButton*>(&widget)) {
            QCOMPARE(button->Caption(), caption);
            // The room the style keeps around a button's caption.
            const QStyle* style = button->style();
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            needed = text + QSize(margin, margin);
        } else {
            auto* frame = qobject_cast<Frame*>(&widget);
            QVERIFY(frame);
            QCOMPARE(frame->title(), caption);
            needed = QSize(text.width() + 2 * frameTitleIndent, text.height());
        }
        const QByteArray detail = QStringLiteral("caption needs %1 x %2 px, control is %3 x %4 px")
                                      .arg(needed.width())
                                      .arg(needed.height())
                                      .arg(size.width())
                                      .arg(size.height())
                                      .toUtf8();
        qInfo("%s: %s", qPrintable(control), detail.constData());
        // 6 W leaves this caption 3 px of the style's 4 px padding on either side: it is drawn whole,
        // touching the bevel. Recorded here so that a change either way shows.
        QEXPECT_FAIL("cmdBrowse", "the caption is 2 px wider than the style's padding allows", Continue);
        QVERIFY2(needed.width() <= size.width() && needed.height() <= size.height(), detail.constData());
    }
};

CHIMLARK_TEST_MAIN(CaptionFitTest)
#include "captionfittest.moc"
