# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all; position
# independent code is on already): checked string and memory calls, a stack guard, and relocations
# bound at load and then made read-only.
option(CHIMLARK_HARDENING "Build what the package ships with the hardening flags of Debian packages" ON)

set(CHIMLARK_HARDENING_COMPILE_OPTIONS -fstack-protector-strong)
# The checked calls need the optimizer (glibc warns without it) and would hide overruns from
# AddressSanitizer behind their own abort.
if(NOT CHIMLARK_SANITIZE)
    list(APPEND CHIMLARK_HARDENING_COMPILE_OPTIONS
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()
set(CHIMLARK_HARDENING_LINK_OPTIONS LINKER:-z,relro LINKER:-z,now)

# chimlark_hardening(ON|OFF): the directories added next are built with the hardening, or without
# it again (the tests, the benchmarks and the build's own tools ship nothing).
function(chimlark_hardening state)
    if(NOT CHIMLARK_HARDENING)
        return()
    endif()
    foreach(kind IN ITEMS COMPILE LINK)
        get_directory_property(options ${kind}_OPTIONS)
        if(state)
            list(APPEND options ${CHIMLARK_HARDENING_${kind}_OPTIONS})
        else()
            list(REMOVE_ITEM options ${CHIMLARK_HARDENING_${kind}_OPTIONS})
        endif()
        set_directory_properties(PROPERTIES ${kind}_OPTIONS "${options}")
    endforeach()
endfunction()
