// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QPushButton>

namespace chimlark {

//! A command button. The caption's & marks its access key. Which button of a window takes Enter
//! (Default) and which takes Escape (Cancel) is set on the window's WindowKeys.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled) { QPushButton::setEnabled(enabled); }

    //! Clicks the button at once and then shows it pressed for a moment, as a key press does: the
    //! access key, and the Default and Cancel keys.
    void clickFromKey();

protected:
    bool event(QEvent* event) override;
};

} // namespace chimlark
