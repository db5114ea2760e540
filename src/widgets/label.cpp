// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/label.h"

namespace chimlark {

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    fitCaption();
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    fitCaption();
}

void Label::setLabelFont(const QFont& labelFont)
{
    setFont(labelFont);
    fitCaption();
}

void Label::fitCaption()
{
    if (!m_autoSize)
        return;
    // The caption's own extent, with no margin: what the layout measures.
    const QFontMetrics metrics(font());
    const QRect bounds = metrics.boundingRect(QRect(), Qt::TextSingleLine, text());
    resize(std::max(bounds.width(), metrics.horizontalAdvance(text())), metrics.height());
}

} // namespace chimlark
