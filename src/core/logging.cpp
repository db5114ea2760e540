// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/logging.h"

namespace chimlark {

Q_LOGGING_CATEGORY(chimlarkFiles, "chimlark.files", QtWarningMsg)
Q_LOGGING_CATEGORY(chimlarkFolders, "chimlark.folders", QtWarningMsg)
Q_LOGGING_CATEGORY(chimlarkSettings, "chimlark.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(chimlarkWindow, "chimlark.window", QtWarningMsg)

} // namespace chimlark
