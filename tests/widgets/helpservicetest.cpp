// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "services/helpservice.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/widgetservices.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using namespace chimlark;

//! The real help viewer on the help document the program installs.
class HelpServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void opensTheDocumentAtTopic1000();
    void showsTopic1000sText_data();
    void showsTopic1000sText();
    void secondCallReusesTheWindow();
    void otherCommandsOpenNothing();
    void escapeClosesTheWindow();
    void keepsItsPlaceBetweenOpenings_data();
    void keepsItsPlaceBetweenOpenings();
    void goesWithItsOwner_data();
    void goesWithItsOwner();
};

namespace {

QString helpDocument()
{
    return QStringLiteral(CHIMLARK_HELP_FILE);
}

//! The text of the line at the top of the window's visible area.
QString topVisibleLine(QTextBrowser& window)
{
    QTextCursor cursor = window.cursorForPosition(QPoint(2, 2));
    cursor.select(QTextCursor::LineUnderCursor);
    return cursor.selectedText().trimmed();
}

//! A document whose topic 1000 lies far below its first screenful.
QByteArray deepDocument()
{
    QByteArray html("<html><head><meta charset=\"utf-8\"><title>T</title></head><body>"
                    "<h1><a name=\"topic-999\"></a>前の話題</h1>");
    for (int i = 0; i < 200; ++i)
        html += "<p>前置き " + QByteArray::number(i) + "</p>";
    html += "<h1><a name=\"topic-1000\"></a>話題千</h1><p>本文</p>";
    for (int i = 0; i < 200; ++i)
        html += "<p>後書き " + QByteArray::number(i) + "</p>";
    return html + "</body></html>";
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
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &owner);
    QCOMPARE(window->windowTitle(), QStringLiteral("Chimlark32 ヘルプ"));
    const QString text = window->document()->toPlainText();
    // The document explains the window's controls, keys and log in Japanese.
    for (const QString& phrase : {QStringLiteral("鳴らす"), QStringLiteral("コピー"), QStringLiteral("削除"),
                                  QStringLiteral("改名"), QStringLiteral("Esc"), QStringLiteral("記録")})
        QVERIFY2(text.contains(phrase), qPrintable(phrase));
}

void HelpServiceTest::showsTopic1000sText_data()
{
    QTest::addColumn<bool>("deep");
    QTest::addColumn<QString>("heading");
    QTest::newRow("installed document") << false << QStringLiteral("Chimlark32 の使い方");
    QTest::newRow("topic far down") << true << QStringLiteral("話題千");
}

// The text the user sees at the top of the window is topic 1000's heading, on the first call and
// on a later one after the user scrolled away.
void HelpServiceTest::showsTopic1000sText()
{
    QFETCH(bool, deep);
    QFETCH(QString, heading);
    test::TestDir dir;
    const QString document =
        deep ? dir.createFile(QStringLiteral("help.html"), deepDocument()) : helpDocument();
    QWidget owner;
    owner.show();
    BrowserHelpService help;
    help.show(&owner, document, HelpService::HELP_CONTEXT, 1000);
    QTextBrowser* window = help.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE_WITH_TIMEOUT(topVisibleLine(*window), heading, 2000);

    window->verticalScrollBar()->setValue(deep ? window->verticalScrollBar()->maximum() : 0);
    if (deep)
        QVERIFY(topVisibleLine(*window) != heading);
    help.show(&owner, document, HelpService::HELP_CONTEXT, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(topVisibleLine(*window), heading, 2000);
}

void HelpServiceTest::secondCallReusesTheWindow()
{
    QWidget owner;
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QTextBrowser* first = help.window();
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QCOMPARE(help.window(), first);
}

void HelpServiceTest::otherCommandsOpenNothing()
{
    QWidget owner;
    BrowserHelpService help;
    help.show(&owner, helpDocument(), 2, 1000);
    QVERIFY(!help.window());
}

void HelpServiceTest::escapeClosesTheWindow()
{
    QWidget owner;
    owner.show();
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QPointer<QTextBrowser> window = help.window();
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // The window closes; it is kept, to show again at the next call.
    QTRY_VERIFY_WITH_TIMEOUT(window && !window->isVisible(), 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QCOMPARE(help.window(), window.data());
    QVERIFY(window->isVisible());
}

void HelpServiceTest::keepsItsPlaceBetweenOpenings_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close box") << true;
    QTest::newRow("Escape") << false;
}

// Closed and opened again in one run, the help window is the same window of the system, where the
// user last put it, rather than a new one the window manager places anew.
void HelpServiceTest::keepsItsPlaceBetweenOpenings()
{
    QFETCH(bool, closeBox);
    QWidget owner;
    owner.show();
    BrowserHelpService help;
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QPointer<QTextBrowser> window = help.window();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const QPoint moved = window->pos() + QPoint(37, 23);
    window->move(moved);
    QTRY_COMPARE_WITH_TIMEOUT(window->pos(), moved, 2000);
    const WId id = window->winId();
    if (closeBox) {
        // As the window manager's close request arrives: at the window's QWindow.
        QCloseEvent close;
        QGuiApplication::sendEvent(window->windowHandle(), &close);
    } else {
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        QTest::keyClick(window.data(), Qt::Key_Escape);
    }
    QTRY_VERIFY_WITH_TIMEOUT(window && !window->isVisible(), 2000);
    help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QCOMPARE(help.window(), window.data());
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QCOMPARE(window->winId(), id);
    QCOMPARE(window->pos(), moved);
}

// The owner is the help window's one owner: it goes with it, whether shown or closed, and the
// service outliving it opens a new one.
void HelpServiceTest::goesWithItsOwner_data()
{
    QTest::addColumn<bool>("closedFirst");
    QTest::newRow("shown") << false;
    QTest::newRow("closed") << true;
}

void HelpServiceTest::goesWithItsOwner()
{
    QFETCH(bool, closedFirst);
    BrowserHelpService help;
    QPointer<QTextBrowser> window;
    {
        QWidget owner;
        owner.show();
        help.show(&owner, helpDocument(), HelpService::HELP_CONTEXT, 1000);
        window = help.window();
        QVERIFY(window);
        if (closedFirst)
            window->close();
    }
    QVERIFY(!window);
    QVERIFY(!help.window());
    QWidget next;
    help.show(&next, helpDocument(), HelpService::HELP_CONTEXT, 1000);
    QVERIFY(help.window());
    QCOMPARE(help.window()->parentWidget(), &next);
}

CHIMLARK_TEST_MAIN(HelpServiceTest)
#include "helpservicetest.moc"
