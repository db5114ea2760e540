// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/textbox.h"
#include "widgetdriving.h"
#include "widgets/label.h"

#include "testmain.h"

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace chimlark;

namespace {

// Checks the single-line TextBox, the MultiLineTextBox and the Label through their public calls
// and simulated input. The text box tests count Change signals, and check that SelStart stops at
// the end of the text and that multi-line text reads back with CR LF, each break counting as two
// positions. The label tests compare its size with font metrics. showActive is called before a
// test types or looks at scrolling, because key input and layout need a shown, active window; if
// its wait fails, the failure is recorded but the calling test carries on.
void showActive(QWidget& widget)
{
    widget.show();
    widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&widget));
}

} // namespace

// Each slot creates its own widget, so no text, caret or signal count carries over from one test
// or data row to the next.
class TextBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void changeOnEveryEdit();
    void changeOnWrite();
    void selStartPastEndGoesToEnd_data();
    void selStartPastEndGoesToEnd();
    void caretToEndOnEveryChange();

    void multiLineTextUsesCrLf_data();
    void multiLineTextUsesCrLf();
    void multiLineAppendKeepsCrLf();
    void multiLineSelStart_data();
    void multiLineSelStart();
    void multiLineSelStartPastEndScrollsToEnd();
    void multiLineChange();

    void labelAutoSizeFollowsCaption();
    void labelReferenceGlyph();
};

void TextBoxTest::changeOnEveryEdit()
{
    TextBox box;
    showActive(box);
    QSignalSpy changes(&box, &TextBox::Change);

    QTest::keyClicks(&box, QStringLiteral("ab/c"));
    QCOMPARE(box.Text(), QStringLiteral("ab/c"));
    // One signal per typed character, four for "ab/c".
    QCOMPARE(changes.count(), 4);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(changes.count(), 5);
    // A commit of three characters counts as one edit: the Backspace left "ab/" and a count of 5,
    // and the whole commit adds just 1.
    test::commitText(box, QStringLiteral("日本語"), test::Commit::AtCursor);
    QCOMPARE(box.Text(), QStringLiteral("ab/日本語"));
    QCOMPARE(changes.count(), 6);
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.Text(), QString());
    // Selecting the text emits nothing, and deleting the selection emits once however long it is,
    // so the count goes from 6 to 7.
    QCOMPARE(changes.count(), 7);
}

void TextBoxTest::changeOnWrite()
{
    TextBox box;
    QSignalSpy changes(&box, &TextBox::Change);
    QString textInChange;
    // Reads the text inside the handler to prove that Change comes after the new text is in place,
    // not before.
    connect(&box, &TextBox::Change, &box, [&] { textInChange = box.Text(); });

    box.setText(QStringLiteral("/media/カード"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(textInChange, QStringLiteral("/media/カード"));
    box.setText(QString());
    // Clearing the text is a change like any other and signals once.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(box.Text(), QString());
}

void TextBoxTest::selStartPastEndGoesToEnd_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("caret");

    QTest::newRow("start") << 0 << 0;
    QTest::newRow("inside") << 3 << 3;
    QTest::newRow("end") << 6 << 6;
    // "abcdef" has six characters, so 7 is brought back to 6 instead of being ignored or kept as
    // given.
    QTest::newRow("past the end") << 7 << 6;
    QTest::newRow("far past the end") << 32767 << 6;
}

void TextBoxTest::selStartPastEndGoesToEnd()
{
    QFETCH(int, position);
    QFETCH(int, caret);
    TextBox box;
    box.setText(QStringLiteral("abcdef"));
    box.setSelStart(position);
    QCOMPARE(box.SelStart(), caret);
    // SelStart has to report the real caret, so it is also compared with Qt's own cursor position.
    QCOMPARE(box.cursorPosition(), caret);
    QCOMPARE(box.Text(), QStringLiteral("abcdef"));
}

// The window keeps the caret at the end of the copy destination by setting SelStart past the end
// in every Change: typing in the middle must still go on at the end, and the caret must not lag.
void TextBoxTest::caretToEndOnEveryChange()
{
    TextBox box;
    // One past the length is deliberately out of range and relies on setSelStart stopping at the
    // end. The call moves just the caret, so it does not set off another Change.
    connect(&box, &TextBox::Change, &box, [&] { box.setSelStart(box.Text().size() + 1); });
    showActive(box);
    box.setText(QStringLiteral("/tmp"));
    QCOMPARE(box.SelStart(), 4);
    // Moving the caret emits no Change, so it stays at 0 for the first key. The "x" goes in front,
    // giving "x/tmp"; its Change sends the caret to 5, and "y" lands at the end, leaving the caret
    // at 6.
    box.setSelStart(0);
    QTest::keyClicks(&box, QStringLiteral("xy"));
    QCOMPARE(box.Text(), QStringLiteral("x/tmpy"));
    QCOMPARE(box.SelStart(), 6);
}

void TextBoxTest::multiLineTextUsesCrLf_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("lines");

    QTest::newRow("one line") << QStringLiteral("abc") << QStringLiteral("abc") << 1;
    QTest::newRow("two lines") << QStringLiteral("1 copy\r\n2 delete") << QStringLiteral("1 copy\r\n2 delete")
                               << 2;
    // A break at the end opens an empty last line, so this counts as two lines.
    QTest::newRow("trailing break") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n") << 2;
    QTest::newRow("blank line") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a\r\n\r\nb") << 3;
    // A lone LF is accepted when written but reads back as CR LF.
    QTest::newRow("LF written") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb") << 2;
    QTest::newRow("Japanese") << QStringLiteral("コピー\r\n削除") << QStringLiteral("コピー\r\n削除") << 2;
    // A Qt text document has at least one block, even when empty.
    QTest::newRow("empty") << QString() << QString() << 1;
}

void TextBoxTest::multiLineTextUsesCrLf()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    QFETCH(int, lines);
    MultiLineTextBox box;
    box.setText(written);
    QCOMPARE(box.Text(), read);
    QCOMPARE(box.document()->blockCount(), lines);
}

// appendText adds no break of its own, so each entry brings its CR LF. Two entries give three
// blocks, the last one empty.
void TextBoxTest::multiLineAppendKeepsCrLf()
{
    MultiLineTextBox box;
    QSignalSpy changes(&box, &MultiLineTextBox::Change);
    box.appendText(QStringLiteral("1 a\r\n"));
    box.appendText(QStringLiteral("2 b\r\n"));
    QCOMPARE(box.Text(), QStringLiteral("1 a\r\n2 b\r\n"));
    QCOMPARE(box.document()->blockCount(), 3);
    // Asks for at least two signals, so an append may emit more than one.
    QVERIFY(changes.count() >= 2);
}

void TextBoxTest::multiLineSelStart_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("documentPosition");
    QTest::addColumn<int>("selStart");

    // "ab\r\ncd\r\nef": positions count CR LF as two characters.
    QTest::newRow("start") << 0 << 0 << 0;
    QTest::newRow("end of the first line") << 2 << 2 << 2;
    // Position 4 lies after "ab", CR and LF. The document counts a break as one character, so its
    // own position is 3.
    QTest::newRow("start of the second line") << 4 << 3 << 4;
    // Two breaks lie before position 9, each counted once less in the document: 9 - 2 = 7.
    QTest::newRow("inside the third line") << 9 << 7 << 9;
    QTest::newRow("end") << 10 << 8 << 10;
    // The text is 6 letters plus 2 breaks of 2, 10 in all, so 11 stops at 10, which is 8 in the
    // document.
    QTest::newRow("past the end") << 11 << 8 << 10;
    QTest::newRow("far past the end") << 30000 << 8 << 10;
}

void TextBoxTest::multiLineSelStart()
{
    QFETCH(int, position);
    QFETCH(int, documentPosition);
    QFETCH(int, selStart);
    MultiLineTextBox box;
    box.setText(QStringLiteral("ab\r\ncd\r\nef"));
    box.setSelStart(position);
    QCOMPARE(box.textCursor().position(), documentPosition);
    QCOMPARE(box.SelStart(), selStart);
}

// The log shows its newest line: the caret at the end must also bring the end into view.
void TextBoxTest::multiLineSelStartPastEndScrollsToEnd()
{
    MultiLineTextBox box;
    // Low enough that 200 lines cannot fit, otherwise there would be nothing to scroll.
    box.resize(300, 60);
    showActive(box);
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("%1 line\r\n").arg(i);
    box.setText(text);
    // Starts from the top, so that the scrolling checked below can come only from the later
    // setSelStart.
    box.setSelStart(0);
    QCoreApplication::processEvents();
    QCOMPARE(box.verticalScrollBar()->value(), 0);

    box.setSelStart(box.Text().size() + 1);
    // Lets pending layout and scroll work finish before the scroll bar and caret rectangle are
    // read.
    QCoreApplication::processEvents();
    QVERIFY(box.textCursor().atEnd());
    QVERIFY(box.verticalScrollBar()->value() > 0);
    QVERIFY(box.viewport()->rect().contains(box.cursorRect()));
    // The newest line of text too.
    QTextCursor newest(box.document()->findBlockByNumber(199));
    // Block numbers start at 0, so 199 is the 200th line. The final CR LF leaves an empty block
    // after it, where the caret stands, so both have to be in view.
    QCOMPARE(newest.block().text(), QStringLiteral("200 line"));
    QVERIFY(box.viewport()->rect().contains(box.cursorRect(newest)));
}

void TextBoxTest::multiLineChange()
{
    MultiLineTextBox box;
    showActive(box);
    QSignalSpy changes(&box, &MultiLineTextBox::Change);
    box.setText(QStringLiteral("a"));
    QCOMPARE(changes.count(), 1);
    // Puts the caret behind "a" so that typing gives "ab". It adds no Change, so the count of 2 is
    // one for setText and one for the key.
    box.setSelStart(1);
    QTest::keyClicks(&box, QStringLiteral("b"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(box.Text(), QStringLiteral("ab"));
}

void TextBoxTest::labelAutoSizeFollowsCaption()
{
    Label label;
    const QSize before = label.size();
    label.setCaption(QStringLiteral("Chimlark32 1.0"));
    QCOMPARE(label.size(), before); // without AutoSize the size stays

    // Switching AutoSize on has to fit the caption already set, not wait for the next one.
    label.setAutoSize(true);
    const QFontMetrics metrics(label.font());
    // The width is exactly the text's advance, with no margin added.
    QCOMPARE(label.width(), metrics.horizontalAdvance(QStringLiteral("Chimlark32 1.0")));
    QCOMPARE(label.height(), metrics.height());

    const int shortWidth = label.width();
    label.setCaption(QStringLiteral("Chimlark32 1.0 — a much longer caption"));
    QVERIFY(label.width() > shortWidth);
    QFont big = label.font();
    // Needs a font sized in points, as pointSizeF() returns -1 for one sized in pixels.
    big.setPointSizeF(big.pointSizeF() * 2);
    const int oldHeight = label.height();
    // A font change alone has to resize the label, with the caption untouched.
    label.setLabelFont(big);
    QVERIFY(label.height() > oldHeight);
    QCOMPARE(label.Caption(), QStringLiteral("Chimlark32 1.0 — a much longer caption"));
}

// The layout's unit: the reference glyph at 12 point in the stand-in face measures 16 x 17 at 96 DPI.
void TextBoxTest::labelReferenceGlyph()
{
    // Without this check Qt would quietly substitute another font, and the exact size below would
    // mean nothing.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic")))
        QSKIP("IPAPGothic is not installed");
    Label label;
    label.setAutoSize(true);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(12);
    label.setLabelFont(font);
    label.setCaption(QStringLiteral("愛"));
    // 12 points at 96 DPI are 12 * 96 / 72 = 16 pixels, the width of this full-width glyph. The
    // height comes from the font's metrics, so both numbers hold for this face and resolution
    // only.
    QCOMPARE(label.size(), QSize(16, 17));
}

CHIMLARK_TEST_MAIN(TextBoxTest)
#include "textboxtest.moc"
