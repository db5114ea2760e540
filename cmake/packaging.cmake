# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Desktop integration and the Debian package. Included from the top-level CMakeLists.txt after the
# targets, so that `cpack` (or `cmake --build <dir> --target package`) builds
# chimlark32_<version>-<revision>_<arch>.deb.

include(GNUInstallDirs)

set(_chimlark_data ${CMAKE_CURRENT_LIST_DIR}/../data)
set(_chimlark_package_dir ${CMAKE_BINARY_DIR}/package)
# GNUInstallDirs would name the folder after the project (Chimlark32); Debian names it after the
# package.
set(CHIMLARK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/chimlark32)

# The Debian revision of this version's package, and the day the version was released (also in
# the AppStream releases).
set(CHIMLARK_PACKAGE_REVISION 1)
set(CHIMLARK_RELEASE_DATE "Sun, 20 Dec 2026 12:00:00 +0000")
set(CHIMLARK_COPYRIGHT_YEARS 2026)

# Whoever builds the package names themselves as its maintainer, as Debian's own tools find them:
# DEBEMAIL ("Name <address>", or the address with DEBFULLNAME), else the project.
set(_chimlark_maintainer "The Chimlark32 developers <chimlark32@users.noreply.github.com>")
if("$ENV{DEBEMAIL}" MATCHES "<.+@.+>")
    set(_chimlark_maintainer "$ENV{DEBEMAIL}")
elseif("$ENV{DEBEMAIL}" MATCHES ".+@.+" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(_chimlark_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
# Earlier build folders hold a placeholder nobody reads.
if(CHIMLARK_PACKAGE_MAINTAINER MATCHES "@example\\.invalid>$")
    unset(CHIMLARK_PACKAGE_MAINTAINER CACHE)
endif()
set(CHIMLARK_PACKAGE_MAINTAINER "${_chimlark_maintainer}"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

install(FILES ${_chimlark_data}/chimlark32.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_chimlark_data}/chimlark32.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_chimlark_data}/io.github.chimlark32.chimlark32.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The copyright file in Debian's machine-readable form, its licence text taken from LICENSE.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE _chimlark_license)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" _chimlark_license "${_chimlark_license}")
string(STRIP "${_chimlark_license}" _chimlark_license)
string(REPLACE "\n\n" "\n.\n" _chimlark_license "${_chimlark_license}")
string(REPLACE "\n" "\n " _chimlark_license "${_chimlark_license}")
file(CONFIGURE OUTPUT ${_chimlark_package_dir}/copyright CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Chimlark32

Files: *
Copyright: ${CHIMLARK_COPYRIGHT_YEARS} The Chimlark32 developers
License: MIT

License: MIT
 ${_chimlark_license}
]])

set(_chimlark_package_version ${PROJECT_VERSION}-${CHIMLARK_PACKAGE_REVISION})
file(CONFIGURE OUTPUT ${_chimlark_package_dir}/changelog.Debian CONTENT [[
chimlark32 (${_chimlark_package_version}) unstable; urgency=medium

  * Chimlark32 ${PROJECT_VERSION}.

 -- ${CHIMLARK_PACKAGE_MAINTAINER}  ${CHIMLARK_RELEASE_DATE}
]])

# Compressed as Debian does: at the highest level, without a name or a time in the header, so
# that the same sources give the same package.
find_program(CHIMLARK_GZIP gzip REQUIRED)
set(_chimlark_compressed)
foreach(_source IN ITEMS ${_chimlark_package_dir}/changelog.Debian ${_chimlark_data}/chimlark32.1)
    get_filename_component(_name ${_source} NAME)
    set(_output ${_chimlark_package_dir}/compressed/${_name}.gz)
    add_custom_command(OUTPUT ${_output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_chimlark_package_dir}/compressed
        COMMAND ${CMAKE_COMMAND} -E copy ${_source} ${_chimlark_package_dir}/compressed/${_name}
        COMMAND ${CHIMLARK_GZIP} -9nf ${_chimlark_package_dir}/compressed/${_name}
        DEPENDS ${_source} VERBATIM)
    list(APPEND _chimlark_compressed ${_output})
endforeach()
add_custom_target(chimlark_package_files ALL DEPENDS ${_chimlark_compressed})

install(FILES ${_chimlark_package_dir}/compressed/chimlark32.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_chimlark_package_dir}/copyright ${_chimlark_package_dir}/compressed/changelog.Debian.gz
        DESTINATION ${CHIMLARK_DOC_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME chimlark32)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chimlark32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Chimlark32 developers")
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
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CHIMLARK_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHIMLARK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/chimlark32/chimlark32)
# Files with these names keep CPack from writing maintainer scripts that run ldconfig, which it does
# for any library under /usr/lib. The program's libraries live in a folder of their own that
# ldconfig never reads, so the package has no maintainer scripts at all: the files do not exist,
# and CPack adds only those that do (warning that they are missing).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_chimlark_package_dir}/no-scripts/postinst
    ${_chimlark_package_dir}/no-scripts/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the program links come from dpkg-shlibdeps where it is available. What it cannot
# see is named in any case: the face of the interface and Qt's Japanese translations are data, and
# the platform and sound plugins are loaded at run time.
set(_chimlark_runtime_depends
    fonts-ipafont-gothic
    qt6-translations-l10n
    libqt6gui6
    libqt6widgets6
    libpulse0)
find_program(CHIMLARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CHIMLARK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    list(APPEND _chimlark_runtime_depends libqt6core6 libsndfile1)
endif()
list(JOIN _chimlark_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, pulseaudio | pipewire-pulse")

include(CPack)
