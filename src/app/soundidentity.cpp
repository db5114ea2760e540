// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/soundidentity.h"

#include <cstdlib>

namespace chimlark {

void nameSoundStreams()
{
    // The toolkit names its connection itself, so the name has to override; the others fill in
    // only what nobody set. The warning sound's streams carry their own role, the event one.
    ::setenv("PULSE_PROP_OVERRIDE_application.name", "Chimlark32", 0);
    ::setenv("PULSE_PROP_application.id", "chimlark32", 0);
    ::setenv("PULSE_PROP_application.icon_name", "chimlark32", 0);
    ::setenv("PULSE_PROP_media.role", "music", 0);
}

} // namespace chimlark
