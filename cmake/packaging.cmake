# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Desktop integration and the Debian package. Included from the top-level CMakeLists.txt after the
# targets, so that `cpack` (or `cmake --build <dir> --target package`) builds chimlark32_<version>_<arch>.deb.

include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/chimlark32.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/chimlark32.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CHIMLARK_PACKAGE_MAINTAINER "Chimlark32 developers <chimlark32@example.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chimlark32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Chimlark32 developers")
set(CPACK_PACKAGE_CONTACT "${CHIMLARK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "listen to WAVE files one after another and triage them")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Chimlark32 walks drives and directories, plays each WAVE file of a directory\n"
    "in turn and steps to the next or previous one with a spin control. The current\n"
    "file can be copied into a chosen directory, deleted or renamed; a log in the\n"
    "window lists every operation of the run. The interface is in Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHIMLARK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The libraries the program links come from dpkg-shlibdeps where it is available. What it cannot
# see is named in any case: the face of the interface and Qt's Japanese translations are data, and
# the platform and sound plugins are loaded at run time.
set(_chimlark_runtime_depends
    fonts-ipafont-gothic
    qt6-translations-l10n
    libqt6gui6
    libqt6widgets6
    libqt6multimedia6)
find_program(CHIMLARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CHIMLARK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    list(APPEND _chimlark_runtime_depends libqt6core6 libsndfile1)
endif()
list(JOIN _chimlark_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, pulseaudio | pipewire-pulse")

include(CPack)
