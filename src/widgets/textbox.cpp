// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/textbox.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace chimlark {

namespace {

// Keeps two forms of multi-line text in step: callers see CR LF, the document holds single line
// breaks. Text is converted here on the way in and by Text() on the way out, while SelStart and
// setSelStart translate caret positions. Both boxes pass Qt's textChanged on as Change.
QString toDocumentText(const QString& text)
{
    QString converted = text;
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

} // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
}

void TextBox::setSelStart(int position)
{
    setCursorPosition(std::clamp(position, 0, int(text().size())));
}

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineTextBox::Change);
}

QString MultiLineTextBox::Text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void MultiLineTextBox::setText(const QString& text)
{
    setPlainText(toDocumentText(text));
}

void MultiLineTextBox::appendText(const QString& text)
{
    // A separate cursor inserts at the end, so a selection in the view is not replaced.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QString added = toDocumentText(text);
    // The text control tells assistive technology of the insertion itself, once.
    cursor.insertText(added);
}

int MultiLineTextBox::SelStart() const
{
    // Count positions in the CR LF form of the text.
    const QTextCursor cursor = textCursor();
    // Each earlier line break adds one CR: in "ab", break, "cd", the caret before "c" is 3 + 1 =
    // 4.
    return cursor.position() + cursor.blockNumber();
}

void MultiLineTextBox::setSelStart(int position)
{
    QTextCursor cursor(document());
    const qsizetype end = Text().size();
    if (position >= end) {
        cursor.movePosition(QTextCursor::End);
    } else {
        // Converting the prefix drops its CRs: position 4 in that example becomes 3. Negative
        // positions become 0.
        const QString prefix = Text().left(std::max(position, 0));
        cursor.setPosition(int(toDocumentText(prefix).size()));
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace chimlark
