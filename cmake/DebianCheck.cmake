# SPDX-License-Identifier: MIT
# debian/ repeats two facts kept elsewhere: CHANGELOG.md's releases (in
# debian/changelog, which dpkg reads before any build step could write it)
# and LICENSE's text (in debian/copyright). The configure step fails while
# they differ.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             debian/changelog debian/control debian/copyright LICENSE)

changelog_debian_maintainer(maintainer ${PROJECT_SOURCE_DIR}/debian/control)
changelog_debian(expected veltrano "${maintainer}")
file(READ ${PROJECT_SOURCE_DIR}/debian/changelog actual)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "debian/changelog is not CHANGELOG.md's releases signed by debian/control's "
                      "maintainer: `cmake -P cmake/DebianChangelog.cmake` writes it")
endif()

# The licence's terms: LICENSE below its title and copyright line; the
# copyright file's last paragraph, in its folded form.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission" start)
string(SUBSTRING "${license}" ${start} -1 license)
file(READ ${PROJECT_SOURCE_DIR}/debian/copyright copyright)
string(FIND "${copyright}" "\nLicense: Expat\n" start REVERSE)
if(start LESS 0)
  message(FATAL_ERROR "debian/copyright: no \"License: Expat\" paragraph")
endif()
math(EXPR start "${start} + 16")
string(SUBSTRING "${copyright}" ${start} -1 terms)
string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" terms "${terms}")
string(REGEX REPLACE "(^|\n) " "\\1" terms "${terms}")
if(NOT terms STREQUAL license)
  message(FATAL_ERROR "debian/copyright: the Expat licence's text is not LICENSE's")
endif()
