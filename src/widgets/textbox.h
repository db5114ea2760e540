// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

namespace chimlark {

//! A single-line text box. Change is raised by every edit and by every write of Text that changes it.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }
    int SelStart() const { return cursorPosition(); }
    //! Past the end puts the caret at the end.
    void setSelStart(int position);

signals:
    void Change();
};

//! A multi-line text box with a vertical scroll bar. Its Text separates lines with CR LF.
class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& text);
    //! Appends without replacing the document, so that the view and the undo history stay.
    void appendText(const QString& text);
    int SelStart() const;
    //! Past the end puts the caret at the end and scrolls it into view.
    void setSelStart(int position);

signals:
    void Change();
};

} // namespace chimlark
