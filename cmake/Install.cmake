# SPDX-License-Identifier: MIT
# Installation and the Debian package. Files that name where they are
# installed (the desktop entry, the manual pages) are written during the
# install itself, from the prefix it is run with, so that `cmake --install
# BUILD --prefix P` and CPack's own install step both get the right paths.

set(VELTRANO_HOMEPAGE "" CACHE STRING
    "Where the project is published; empty: no home page and no screenshot. The metainfo's screenshot is <this>/screenshots/rolled.png")
set(VELTRANO_MAINTAINER "Veltrano developers <veltrano@localhost>" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")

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
configure_file(src/app/org.veltrano.Veltrano.metainfo.xml.in org.veltrano.Veltrano.metainfo.xml @ONLY)

# The copyright file in Debian's machine-readable format, with the licence
# text of LICENSE.
file(STRINGS LICENSE license_lines)
set(VELTRANO_LICENSE_TEXT "")
list(REMOVE_AT license_lines 0 1 2 3)  # "MIT License", the copyright line, blanks
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND VELTRANO_LICENSE_TEXT " .\n")
  else()
    string(APPEND VELTRANO_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" VELTRANO_LICENSE_TEXT "${VELTRANO_LICENSE_TEXT}")
file(READ packaging/copyright.in copyright)
string(REGEX REPLACE "^# SPDX[^\n]*\n" "" copyright "${copyright}")
file(CONFIGURE OUTPUT copyright CONTENT "${copyright}" @ONLY)

# The Debian changelog, made from CHANGELOG.md.
add_custom_command(
  OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=changelog
          -DPACKAGE=veltrano "-DMAINTAINER=${VELTRANO_MAINTAINER}"
          -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND gzip -9nf changelog
  DEPENDS CHANGELOG.md cmake/DebianChangelog.cmake
  COMMENT "Writing the Debian changelog" VERBATIM)
add_custom_target(changelog ALL DEPENDS changelog.gz)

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

install(TARGETS veltrano veltrano-frames RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compiler's notes, as Debian's
# own package tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program veltrano veltrano-frames)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
list(TRANSFORM VELTRANO_FRAME_FILES PREPEND frames/ OUTPUT_VARIABLE frame_paths)
install(FILES ${frame_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrano/frames)
foreach(size ${ICON_SIZES})
  install(FILES ${ICONS}/${size}x${size}/veltrano.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ICONS}/scalable/veltrano.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/org.veltrano.Veltrano.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(cmake/InstallGenerated.cmake.in InstallGenerated.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/InstallGenerated.cmake)

# The Debian package: cpack -G DEB in the build folder. It installs under
# /usr, whatever the build's own prefix.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrano)
set(CPACK_PACKAGE_VENDOR "The Veltrano developers")
set(CPACK_PACKAGE_CONTACT "${VELTRANO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Draw two circles and roll a wheel up a ramp")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small desktop drawing and animation program. From its menu it draws two
concentric circles, shows a picture of a wheel, and rolls the wheel up a
sloped line across the window, turning it 15 degrees at every step.
.
The six wheel pictures are Windows bitmap files read from the current
directory; the companion tool veltrano-frames makes, checks and exports
pictures of your own.")
if(homepage)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${homepage}")
endif()
# CPack's install step runs with the package's own prefix (and DESTDIR),
# so the files written during the install name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebMemberModes.cmake)
include(CPack)
