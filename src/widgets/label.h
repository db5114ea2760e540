// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QLabel>

namespace chimlark {

//! A label. With AutoSize its Width and Height follow the caption.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    //! Sets the font and, with AutoSize, resizes to the caption.
    void setLabelFont(const QFont& font);

private:
    void fitCaption();

    bool m_autoSize = false;
};

} // namespace chimlark
