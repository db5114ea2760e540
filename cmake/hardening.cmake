# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all; position
# independent code is on already): checked string and memory calls, a stack guard, and relocations
# bound at load and then made read-only. Everything is built so, the tests exercising what ships.
option(CHIMLARK_HARDENING "Build with the hardening flags of Debian packages" ON)
if(CHIMLARK_HARDENING)
    add_compile_options(-fstack-protector-strong)
    # The checked calls need the optimizer (glibc warns without it) and would hide overruns from
    # AddressSanitizer behind their own abort.
    if(NOT CHIMLARK_SANITIZE)
        add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
