# SPDX-License-Identifier: MIT
# Installation, and its undoing: the uninstall target. Files that name where
# they are installed (the desktop entry, the manual pages) are written during
# the install itself, from the prefix it is run with, so that `cmake --install
# BUILD --prefix P` and a package build's `make install DESTDIR=...` both get
# the right paths. The Debian package is built from debian/ (dpkg-buildpackage).

set(VELTRANO_HOMEPAGE "" CACHE STRING
    "Where the project is published; empty: no home page and no screenshot. The metainfo's screenshot is <this>/screenshots/rolled.png")

# Directories the install makes are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ICONS ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_FILES ${ICONS}/scalable/veltrano.svg)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${ICONS}/${size}x${size}/veltrano.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES} COMMAND makeicons ${ICONS} DEPENDS makeicons
                   COMMENT "Drawing the icons")
add_custom_target(icons ALL DEPENDS ${ICON_FILES})

# The metainfo: a home page and a screenshot only where the project is
# really published.
string(REGEX REPLACE "/+$" "" homepage "${VELTRANO_HOMEPAGE}")
set(VELTRANO_METAINFO_LINKS "")
if(homepage)
  string(REPLACE "&" "&amp;" url "${homepage}")
  string(REPLACE "<" "&lt;" url "${url}")
  string(REPLACE ">" "&gt;" url "${url}")
  string(CONCAT VELTRANO_METAINFO_LINKS
    "  <url type=\"homepage\">${url}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The wheel at the end of its run</caption>\n"
    "      <image>${url}/screenshots/rolled.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
changelog_appstream(VELTRANO_METAINFO_RELEASES "    ")
configure_file(src/app/${VELTRANO_DESKTOP_ID}.metainfo.xml.in ${VELTRANO_DESKTOP_ID}.metainfo.xml @ONLY)

# The manual pages, checked for formatting warnings as they build.
find_program(GROFF groff REQUIRED)
set(MANUAL_PAGES veltrano.1 veltrano-frames.1)
set(VELTRANO_FRAMES_DIR ${CMAKE_INSTALL_FULL_DATADIR}/veltrano/frames)
set(checked_pages "")
foreach(page ${MANUAL_PAGES})
  configure_file(man/${page}.in man/${page} @ONLY)
  add_custom_command(
    OUTPUT man/${page}.checked
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_CURRENT_BINARY_DIR}/man/${page}
            -DSTAMP=${CMAKE_CURRENT_BINARY_DIR}/man/${page}.checked
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckManPage.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page} cmake/CheckManPage.cmake
    COMMENT "Checking the manual page ${page}" VERBATIM)
  list(APPEND checked_pages man/${page}.checked)
endforeach()
add_custom_target(manpages ALL DEPENDS ${checked_pages})

# Every folder the install puts files in, for the uninstall to know which
# folders it made (the install fails on one missing here).
set(VELTRANO_INSTALL_DIRS "")
# The record of the install (install_record.txt beside CMake's
# install_manifest.txt): its prefix and DESTDIR, and the folders it made.
# Written by the first and the last install step.
install(CODE "set(VELTRANO_RECORD_STEP begin)\ninclude(\"${CMAKE_CURRENT_BINARY_DIR}/InstallRecord.cmake\")")

install(TARGETS veltrano veltrano-frames RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_BINDIR})
list(TRANSFORM VELTRANO_FRAME_FILES PREPEND frames/ OUTPUT_VARIABLE frame_paths)
install(FILES ${frame_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrano/frames)
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/veltrano/frames)
foreach(size ${ICON_SIZES})
  install(FILES ${ICONS}/${size}x${size}/veltrano.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ICONS}/scalable/veltrano.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELTRANO_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence and the changes; a Debian package has its own copyright file
# and changelog in their place (debian/rules).
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DOCDIR})
# The desktop entry and the manual pages.
list(APPEND VELTRANO_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_MANDIR}/man1)
configure_file(cmake/InstallGenerated.cmake.in InstallGenerated.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/InstallGenerated.cmake)

configure_file(cmake/InstallRecord.cmake.in InstallRecord.cmake @ONLY)
install(CODE "set(VELTRANO_RECORD_STEP end)\ninclude(\"${CMAKE_CURRENT_BINARY_DIR}/InstallRecord.cmake\")")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_INSTALL_PREFIX}
          -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the last install at ${CMAKE_INSTALL_PREFIX}" VERBATIM)
