// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/widgetservices.h"

#include "app/translations.h"

#include "testmain.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace chimlark;

namespace {

// Checks what message box WidgetMessageBoxService opens for a given style, text and title, and
// which number it returns for each way of ending the box. Since the test is inside ShowMessage
// while the box is open, driveNextMessageBox is called first and arms a timer that fires during
// that call. The timer copies the box's state into a SeenBox and then runs an answer function,
// such as one built by pressKey or clickButton, to close the box. The test compares the return
// value and the snapshot afterwards, so the SeenBox has to outlive the timer that holds a
// reference to it.
struct SeenBox
{
    bool found = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton focusButton = QMessageBox::NoButton;
};

//! Arms a timer that waits for the message box to open, records what it shows, then runs answer.
void driveNextMessageBox(SeenBox& seen, std::function<void(QMessageBox&)> answer)
{
    // Has no parent, so each way out of the handler has to call deleteLater itself.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The handler is a const lambda and could not change a counter captured by value; the shared
    // pointer lets it count from tick to tick.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Visible is not enough: until the window is active, focusWidget() may still be null or
        // belong to another window, and both the recorded focus and the key presses would go
        // wrong.
        if (!box || !box->isVisible() || !box->isActiveWindow()) {
            if (++*tries > 400) // two seconds: give up, the test then fails on `found`
                timer->deleteLater();
            return;
        }
        // Stopped before the answer runs: if the answer processes events, another tick would
        // append the buttons to `seen` a second time.
        timer->stop();
        // A plain delete would destroy the timer, and the lambda with its captures, while that
        // lambda is still running.
        timer->deleteLater();
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.append(box->standardButton(button));
        // buttons() gives no order the tests could rely on, so the list is sorted here and
        // styles() sorts its expected list the same way.
        std::sort(seen.buttons.begin(), seen.buttons.end());
        seen.defaultButton = box->standardButton(box->defaultButton());
        // With no focus widget, or one that is not a button, the cast gives null and the result is
        // NoButton, which then differs from the expected button.
        seen.focusButton = box->standardButton(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
        // A box the answer did not close must not hang the test.
        QTimer::singleShot(2000, box, [box] { box->done(0); });
        // Comes last because it normally closes the box, and the snapshot has to be complete by
        // then. The two second fallback is bound to `box`, so it is dropped if the box is
        // destroyed first.
        answer(*box);
    });
    timer->start();
}

// The focus widget is looked up when the returned function runs, not here, because the box does
// not exist yet. The key goes to the box itself if nothing has the focus.
std::function<void(QMessageBox&)> pressKey(Qt::Key key)
{
    return [key](QMessageBox& box) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, key);
    };
}

std::function<void(QMessageBox&)> clickButton(QMessageBox::StandardButton which)
{
    return [which](QMessageBox& box) {
        QAbstractButton* button = box.button(which);
        // A failure leaves just this lambda, not the test function, so the box stays open until
        // the fallback in driveNextMessageBox ends it.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

} // namespace

using Buttons = QList<QMessageBox::StandardButton>;

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// slots share no members; each run builds its own service and SeenBox.
class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void styles_data();
    void styles();
    void defaultTitle();
    void lineBreaks_data();
    void lineBreaks();
    void buttonsReadInJapanese_data();
    void buttonsReadInJapanese();
};

void MessageBoxTest::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<Buttons>("buttons");
    // Expected both as the default button and as the one holding the focus when the box opens.
    QTest::addColumn<int>("first");
    // "close" and "reject" are understood too. Any other word has to be spelled exactly like a
    // StandardButton key, such as "Ok", because styles() looks it up by name.
    QTest::addColumn<QString>("action"); // Enter, Escape or the button to click
    // The rows expect 1 for OK, 2 for Cancel, 6 for Yes and 7 for No.
    QTest::addColumn<int>("answer");

    const Buttons ok{QMessageBox::Ok};
    const Buttons okCancel{QMessageBox::Ok, QMessageBox::Cancel};
    const Buttons yesNo{QMessageBox::Yes, QMessageBox::No};
    const int none = QMessageBox::NoIcon;
    const int stop = QMessageBox::Critical;
    const int question = QMessageBox::Question;
    const int exclamation = QMessageBox::Warning;
    const QString enter = QStringLiteral("Enter");
    const QString escape = QStringLiteral("Escape");

    QTest::newRow("0 Enter") << 0 << none << ok << int(QMessageBox::Ok) << enter << 1;
    // OK alone leaves no way to refuse, so Escape still answers 1, as does the "0 ended" row.
    QTest::newRow("0 Escape") << 0 << none << ok << int(QMessageBox::Ok) << escape << 1;
    QTest::newRow("16 Enter") << 16 << stop << ok << int(QMessageBox::Ok) << enter << 1;
    QTest::newRow("16 click OK") << 16 << stop << ok << int(QMessageBox::Ok) << QStringLiteral("Ok") << 1;
    QTest::newRow("48 Enter") << 48 << exclamation << ok << int(QMessageBox::Ok) << enter << 1;
    QTest::newRow("48 Escape") << 48 << exclamation << ok << int(QMessageBox::Ok) << escape << 1;
    QTest::newRow("33 Enter") << 33 << question << okCancel << int(QMessageBox::Ok) << enter << 1;
    QTest::newRow("33 Escape") << 33 << question << okCancel << int(QMessageBox::Ok) << escape << 2;
    QTest::newRow("33 click Cancel") << 33 << question << okCancel << int(QMessageBox::Ok)
                                     << QStringLiteral("Cancel") << 2;
    QTest::newRow("36 Enter") << 36 << question << yesNo << int(QMessageBox::Yes) << enter << 6;
    QTest::newRow("36 Escape") << 36 << question << yesNo << int(QMessageBox::Yes) << escape << 7;
    QTest::newRow("36 click No") << 36 << question << yesNo << int(QMessageBox::Yes) << QStringLiteral("No")
                                 << 7;
    QTest::newRow("36 click Yes") << 36 << question << yesNo << int(QMessageBox::Yes) << QStringLiteral("Yes")
                                  << 6;
    // The window's close box, or the dialog ended by other means, answers as Escape does.
    QTest::newRow("33 closed") << 33 << question << okCancel << int(QMessageBox::Ok)
                               << QStringLiteral("close") << 2;
    QTest::newRow("36 closed") << 36 << question << yesNo << int(QMessageBox::Yes) << QStringLiteral("close")
                               << 7;
    // reject() ends the dialog with no button pressed and no close event, yet the answer still has
    // to be No.
    QTest::newRow("36 ended") << 36 << question << yesNo << int(QMessageBox::Yes) << QStringLiteral("reject")
                              << 7;
    QTest::newRow("49 ended") << 49 << exclamation << okCancel << int(QMessageBox::Ok)
                              << QStringLiteral("reject") << 2;
    QTest::newRow("0 ended") << 0 << none << ok << int(QMessageBox::Ok) << QStringLiteral("reject") << 1;
    // 49 is 48 plus 1: the icon stays Warning while the buttons go from OK alone to OK and Cancel.
    QTest::newRow("49 Enter") << 49 << exclamation << okCancel << int(QMessageBox::Ok) << enter << 1;
    QTest::newRow("49 Escape") << 49 << exclamation << okCancel << int(QMessageBox::Ok) << escape << 2;
    QTest::newRow("49 click OK") << 49 << exclamation << okCancel << int(QMessageBox::Ok)
                                 << QStringLiteral("Ok") << 1;
}

void MessageBoxTest::styles()
{
    QFETCH(int, style);
    QFETCH(int, icon);
    QFETCH(Buttons, buttons);
    QFETCH(int, first);
    QFETCH(QString, action);
    QFETCH(int, answer);

    std::function<void(QMessageBox&)> act;
    // The four named actions are matched first; the rest go through Qt's meta-object, so "No"
    // becomes QMessageBox::No and is clicked with the mouse.
    if (action == QStringLiteral("Enter"))
        act = pressKey(Qt::Key_Return);
    else if (action == QStringLiteral("Escape"))
        act = pressKey(Qt::Key_Escape);
    else if (action == QStringLiteral("close"))
        act = [](QMessageBox& box) { box.close(); };
    else if (action == QStringLiteral("reject"))
        act = [](QMessageBox& box) { box.reject(); };
    else
        act = clickButton(QMessageBox::StandardButton(
            QMessageBox::staticMetaObject
                .enumerator(QMessageBox::staticMetaObject.indexOfEnumerator("StandardButton"))
                .keyToValue(action.toLatin1().constData())));

    SeenBox seen;
    // Has to precede ShowMessage, which returns only after the box has been answered.
    driveNextMessageBox(seen, act);
    WidgetMessageBoxService service;
    // The numbers are the ones callers of this service know the styles and answers by.
    const int result = int(service.ShowMessage(QStringLiteral("ファイルを削除しますか"),
                                               MessageBoxService::Style(style), QStringLiteral("題")));
    // Checked first, because without a box `seen` holds just its defaults and the later
    // comparisons would mislead.
    QVERIFY(seen.found);
    QCOMPARE(result, answer);
    QCOMPARE(int(seen.icon), icon);
    Buttons expected = buttons;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(seen.buttons, expected);
    QCOMPARE(int(seen.defaultButton), first);
    // Compared apart from the default button, since Qt tracks the two separately and key presses
    // go to the focused one.
    QCOMPARE(int(seen.focusButton), first);
    QCOMPARE(seen.title, QStringLiteral("題"));
    QCOMPARE(seen.text, QStringLiteral("ファイルを削除しますか"));
}

void MessageBoxTest::defaultTitle()
{
    SeenBox seen;
    driveNextMessageBox(seen, pressKey(Qt::Key_Return));
    WidgetMessageBoxService service;
    // C++ resolves overloads and default arguments by the static type, so calling through this
    // reference leaves the omitted title to what MessageBoxService declares.
    MessageBoxService& messages = service;
    QCOMPARE(messages.ShowMessage(QStringLiteral("x"), MessageBoxService::OkOnly), MessageBoxService::Ok);
    QVERIFY(seen.found);
    QCOMPARE(seen.title, QStringLiteral("Chimlark32"));
}

void MessageBoxTest::lineBreaks_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR") << QStringLiteral("エラー\rNo such file") << QStringLiteral("エラー\nNo such file");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    // CR LF has to be taken as a pair: turning each CR and each LF into a break would give four
    // here instead of two.
    QTest::newRow("blank line") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
}

void MessageBoxTest::lineBreaks()
{
    QFETCH(QString, prompt);
    QFETCH(QString, shown);
    SeenBox seen;
    // Starts at a value other than the expected one, so the final comparison passes only if the
    // lambda has read the format from the box.
    Qt::TextFormat format = Qt::AutoText;
    driveNextMessageBox(seen, [&format](QMessageBox& box) {
        format = box.textFormat();
        box.button(QMessageBox::Ok)->click();
    });
    WidgetMessageBoxService().ShowMessage(prompt, MessageBoxService::OkOnly);
    QVERIFY(seen.found);
    QCOMPARE(seen.text, shown);
    // text() returns the same string whether Qt renders it as markup or not, so only the format
    // shows that "<b>x</b>" appears literally.
    QCOMPARE(format, Qt::PlainText);
}

void MessageBoxTest::buttonsReadInJapanese_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("Yes and No") << int(MessageBoxService::YesNoQuestion)
                                << QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")};
    QTest::newRow("OK and Cancel") << int(MessageBoxService::OkCancelExclamation)
                                   << QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")};
}

// The program's own texts are Japanese; Qt's standard buttons must be too, whatever the locale.
void MessageBoxTest::buttonsReadInJapanese()
{
    QFETCH(int, style);
    QFETCH(QStringList, captions);
    // Static, so the translations are installed once per process although this slot runs once for
    // each row.
    static const bool installed = installJapaneseQtTranslations();
    QVERIFY(installed);
    QStringList shown;
    SeenBox seen;
    // The captions are copied while the box is open, since its buttons are not available after
    // ShowMessage returns.
    driveNextMessageBox(seen, [&shown](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            shown.append(button->text());
        // Works for both styles, whichever buttons they have; the answer itself is not checked
        // here.
        box.reject();
    });
    WidgetMessageBoxService().ShowMessage(QStringLiteral("x"), MessageBoxService::Style(style));
    QVERIFY(seen.found);
    // Looks for each caption anywhere in the list, so button order does not matter. A failure
    // prints the captions found, joined by bars.
    for (const QString& caption : std::as_const(captions))
        QVERIFY2(shown.contains(caption), qPrintable(shown.join(QLatin1Char('|'))));
}

// The moc output is included after the class because Q_OBJECT is used in a .cpp file and the
// generated code needs the full class definition.
CHIMLARK_TEST_MAIN(MessageBoxTest)
#include "messageboxtest.moc"
