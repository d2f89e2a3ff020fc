# SPDX-License-Identifier: MIT
# cmake -P cmake/DebianChangelog.cmake
# Writes debian/changelog from CHANGELOG.md, every entry signed by
# debian/control's maintainer. The configure step fails while the two differ.
cmake_minimum_required(VERSION 3.25)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
changelog_read(${root}/CHANGELOG.md)
changelog_debian_maintainer(maintainer ${root}/debian/control)
changelog_debian(text veltrano "${maintainer}")
file(WRITE ${root}/debian/changelog "${text}")
message(STATUS "Wrote ${root}/debian/changelog (${CHANGELOG_RELEASES})")
