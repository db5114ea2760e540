// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! Modal message boxes.
class MessageBoxService
{
public:
    //! Styles: buttons plus icon.
    enum class Style
    {
        OkOnly = 0,
        OkStop = 16,
        OkCancelQuestion = 33,
        YesNoQuestion = 36,
        OkExclamation = 48,
        OkCancelExclamation = 49,
    };
    //! Answers.
    enum class Answer
    {
        Ok = 1,
        Cancel = 2,
        Yes = 6,
        No = 7
    };
    using enum Style;
    using enum Answer;

    static QString defaultTitle() { return QStringLiteral("Chimlark32"); }

    virtual ~MessageBoxService() = default;

    //! Shows the message and waits for the answer. The first button is the default; Escape answers
    //! Cancel or No.
    virtual Answer ShowMessage(const QString& prompt, Style style, const QString& title = defaultTitle()) = 0;
};

} // namespace chimlark
