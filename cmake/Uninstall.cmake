# SPDX-License-Identifier: MIT
# cmake -DBUILD=build/release -DPREFIX=P -P cmake/Uninstall.cmake
# (the uninstall target): removes what the last install from BUILD put at
# PREFIX, as its manifest lists it, and the folders that install made, once
# they are empty. Refuses an install with DESTDIR (the manifest's paths leave
# DESTDIR out, so they would name another install's files, a package's at
# /usr) and an install at another prefix.
cmake_minimum_required(VERSION 3.25)
set(manifest "${BUILD}/install_manifest.txt")
set(record "${BUILD}/install_record.txt")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(FATAL_ERROR "uninstall: DESTDIR is set ($ENV{DESTDIR}); a staged install is removed with its folder")
endif()
if(NOT EXISTS "${record}" OR NOT EXISTS "${manifest}")
  message(FATAL_ERROR "uninstall: ${BUILD} records no finished install")
endif()
file(STRINGS "${record}" lines)
set(made "")
foreach(line IN LISTS lines)
  if(line MATCHES "^prefix=(.*)$")
    set(installed_prefix "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^destdir=(.*)$")
    set(installed_destdir "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^made=(.*)$")
    list(APPEND made "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT installed_destdir STREQUAL "")
  message(FATAL_ERROR "uninstall: the last install from ${BUILD} went to DESTDIR=${installed_destdir}; "
                      "its manifest names paths without it, which would be another install's files: "
                      "nothing removed (remove ${installed_destdir} instead)")
endif()
if(NOT installed_prefix STREQUAL PREFIX)
  message(FATAL_ERROR "uninstall: the last install from ${BUILD} was at ${installed_prefix}, not "
                      "${PREFIX}: nothing removed")
endif()

file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
# The deepest folders first.
list(SORT made ORDER DESCENDING)
foreach(dir IN LISTS made)
  if(IS_DIRECTORY "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    if(left STREQUAL "")
      message(STATUS "Removing the folder: ${dir}")
      file(REMOVE_RECURSE "${dir}")
    else()
      message(STATUS "Keeping the folder, not empty: ${dir}")
    endif()
  endif()
endforeach()
file(REMOVE "${record}" "${manifest}")
