// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTest>

namespace chimlark::test {

//! The screen the widget tests run on (Qt's offscreen platform): the places of centred windows
//! are worked out by hand for it.
inline constexpr QSize TestScreenSize{800, 800};

//! Fails unless the primary screen is the one the expected places were worked out for.
inline void verifyTestScreen()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(0, 0), TestScreenSize));
}

} // namespace chimlark::test
