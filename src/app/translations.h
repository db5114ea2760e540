// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

namespace chimlark {

//! Loads Qt's own Japanese translations, so that standard buttons (Yes, No, OK, Cancel) read in
//! Japanese like the rest of the interface whatever the user's locale. Returns false when they are
//! not installed; the buttons then stay in English.
bool installJapaneseQtTranslations();

} // namespace chimlark
