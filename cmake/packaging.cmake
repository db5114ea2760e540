# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Desktop integration: the desktop entry, the icons, the AppStream metadata and the manual page,
# where the desktop, the software centres and `man` find them. The Debian package is built from
# debian/ (dpkg-buildpackage), which installs these through `cmake --install`.

include(GNUInstallDirs)

set(_chimlark_data ${CMAKE_CURRENT_LIST_DIR}/../data)

install(FILES ${_chimlark_data}/chimlark32.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_chimlark_data}/chimlark32.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_chimlark_data}/io.github.chimlark32.chimlark32.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_chimlark_data}/chimlark32.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The bitmap icons that desktops and software centres without an SVG renderer want, drawn from the
# SVG at each of the usual sizes.
find_program(CHIMLARK_RSVG_CONVERT rsvg-convert REQUIRED)
set(CHIMLARK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_chimlark_icons)
foreach(_size IN LISTS CHIMLARK_ICON_SIZES)
    set(_icon ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}/chimlark32.png)
    add_custom_command(OUTPUT ${_icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${_size}x${_size}
        COMMAND ${CHIMLARK_RSVG_CONVERT} --width=${_size} --height=${_size} --format=png
                --output=${_icon} ${_chimlark_data}/chimlark32.svg
        DEPENDS ${_chimlark_data}/chimlark32.svg VERBATIM)
    list(APPEND _chimlark_icons ${_icon})
    install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(chimlark_icons ALL DEPENDS ${_chimlark_icons})
