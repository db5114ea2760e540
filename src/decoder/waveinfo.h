// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! The format of a sound file at a glance, read from its header alone (nothing is decoded):
//! length, sample rate, sample size and channels, e.g. "1.25 秒 / 44100 Hz / 16 bit / 2 ch".
//! A file that cannot be read gives unplayableFormatText(). Never blocks on a FIFO.
QString waveFormatSummary(const QString& path);

//! The summary of a file that cannot be read: "再生できない形式".
QString unplayableFormatText();

} // namespace chimlark
