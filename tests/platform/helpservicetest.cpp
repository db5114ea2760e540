/*
 * Drives BrowserHelpService against the installed help document and checks the QTextBrowser it
 * opens. Each test makes its own owner widget and service, calls show() and then looks at
 * window(), which is null until a call has opened something. The tests follow one window from
 * opening through reuse to closing and opening again. The owner is declared before the service, so
 * it outlives the service in each test.
 */
#include "helpservice.h"
#include "testmain.h"
#include "widgetservices.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>

using namespace chimlark;

//! The real help viewer on the help document the program installs.
class HelpServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void opensTheDocumentAtTopic1000();
    void secondCallReusesTheWindow();
    void otherCommandsOpenNothing();
    void escapeClosesTheWindow();
};

namespace {

QString helpDocument()
{
    return QStringLiteral(CHIMLARK_HELP_FILE);
}

} // namespace

void HelpServiceTest::opensTheDocumentAtTopic1000()
{
    QWidget owner;
    owner.show();
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QTextBrowser* window = help.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The viewer has the owner as its parent and is still a top-level window, so both are checked.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &owner);
    QCOMPARE(window->windowTitle(), QStringLiteral("Chimlark32 ヘルプ"));
    const QString text = window->document()->toPlainText();
    // The document explains the window's controls, keys and log in Japanese.
    for (const QString& phrase : {QStringLiteral("鳴らす"), QStringLiteral("コピー"), QStringLiteral("削除"),
                                  QStringLiteral("改名"), QStringLiteral("Esc"), QStringLiteral("記録")})
        QVERIFY2(text.contains(phrase), qPrintable(phrase));
}

void HelpServiceTest::secondCallReusesTheWindow()
{
    QWidget owner;
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QTextBrowser* first = help.window();
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    // The same address means that the second call kept the open window.
    QCOMPARE(help.window(), first);
}

void HelpServiceTest::otherCommandsOpenNothing()
{
    QWidget owner;
    BrowserHelpService help;
    // The document and topic are valid here, so only the command can keep window() null.
    help.show(&owner, helpDocument(), 2, 1000);
    QVERIFY(!help.window());
}

void HelpServiceTest::escapeClosesTheWindow()
{
    QWidget owner;
    owner.show();
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    // A QPointer turns null when its object is deleted; a plain pointer would dangle and could not
    // show that the window is gone.
    QPointer<QTextBrowser> window = help.window();
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // The window closes and, being deleted on close, is gone; the next call opens a new one.
    QTRY_VERIFY_WITH_TIMEOUT(!window, 2000);
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QVERIFY(help.window() && help.window()->isVisible());
}

CHIMLARK_TEST_MAIN(HelpServiceTest)
#include "helpservicetest.moc"
