# SPDX-License-Identifier: MIT
# cmake -DBUILD=build/release -DPREFIX=P -P cmake/Uninstall.cmake
# (the uninstall target): removes what the last install from BUILD put at
# PREFIX, as its record (install_record.txt) lists it, and the folders that
# install made, once they are empty. It removes only what is still the
# install's own: a file with the content it was installed with (its SHA-256),
# inside PREFIX, reached through no link; anything else stays, and is named.
# Refuses, removing nothing, a record that does not match itself or the
# place PREFIX now leads to, an install with DESTDIR (the manifest's paths
# leave DESTDIR out, so they would name another install's files, a
# package's at /usr) and an install at another prefix.
cmake_minimum_required(VERSION 3.25)
set(manifest "${BUILD}/install_manifest.txt")
set(record "${BUILD}/install_record.txt")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(FATAL_ERROR "uninstall: DESTDIR is set ($ENV{DESTDIR}); a staged install is removed with its folder")
endif()
if(NOT EXISTS "${record}" OR NOT EXISTS "${manifest}")
  message(FATAL_ERROR "uninstall: ${BUILD} records no finished install")
endif()

# The seal: the last line is the SHA-256 of all the lines before it.
file(READ "${record}" text)
string(FIND "${text}" "seal=" at REVERSE)
set(sealed "")
if(at GREATER_EQUAL 0)
  string(SUBSTRING "${text}" 0 ${at} sealed)
  string(SUBSTRING "${text}" ${at} -1 seal)
  string(SHA256 expected "${sealed}")
endif()
if(sealed STREQUAL "" OR NOT seal STREQUAL "seal=${expected}\n")
  message(FATAL_ERROR "uninstall: ${record} does not match its seal (edited since the install): "
                      "nothing removed")
endif()

string(REPLACE ";" "\\;" sealed "${sealed}")
string(REPLACE "\n" ";" lines "${sealed}")
set(made "")
set(files "")
set(sums "")
set(installed_prefix "")
set(installed_destdir "")
set(root "")
foreach(line IN LISTS lines)
  if(line MATCHES "^prefix=(.*)$")
    set(installed_prefix "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^destdir=(.*)$")
    set(installed_destdir "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^root=(.*)$")
    set(root "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^made=(.*)$")
    list(APPEND made "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^file=([0-9a-f]+) (.*)$")
    list(APPEND files "${CMAKE_MATCH_2}")
    list(APPEND sums "${CMAKE_MATCH_1}")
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
# The prefix as the manifest's paths begin with it.
string(REGEX REPLACE "(.)/+$" "\\1" PREFIX "${PREFIX}")
# Where the prefix leads now, links resolved, is where the install went: a
# prefix replaced by a link, or a record whose destdir= was emptied, leads
# elsewhere.
file(REAL_PATH "${PREFIX}" real)
if(root STREQUAL "" OR NOT real STREQUAL root)
  message(FATAL_ERROR "uninstall: ${PREFIX} leads to ${real}, not to ${root} where the last install "
                      "from ${BUILD} went: nothing removed")
endif()

# Where PATH, inside PREFIX or PREFIX itself, has to lead when no link below
# PREFIX has been put in the way.
function(real_place path out)
  if(path STREQUAL PREFIX)
    set(${out} "${root}" PARENT_SCOPE)
  else()
    string(LENGTH "${PREFIX}" length)
    string(SUBSTRING "${path}" ${length} -1 below)
    set(${out} "${root}${below}" PARENT_SCOPE)
  endif()
endfunction()

# Whether PATH is a plain path inside PREFIX: nothing that .. or . could lead
# out of.
function(inside path out)
  cmake_path(NORMAL_PATH path OUTPUT_VARIABLE normal)
  cmake_path(IS_PREFIX PREFIX "${path}" NORMALIZE is)
  if(is AND normal STREQUAL path AND NOT path STREQUAL PREFIX)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(kept 0)
file(STRINGS "${manifest}" listed)
foreach(file IN LISTS listed)
  if(NOT file IN_LIST files)
    message(STATUS "Keeping ${file}: the install did not record it")
    math(EXPR kept "${kept} + 1")
  endif()
endforeach()
foreach(file installed_sum IN ZIP_LISTS files sums)
  inside("${file}" ok)
  if(NOT ok)
    message(STATUS "Keeping ${file}: outside ${PREFIX}")
    math(EXPR kept "${kept} + 1")
    continue()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  real_place("${folder}" place)
  if(NOT IS_SYMLINK "${file}" AND NOT EXISTS "${file}")
    message(STATUS "Already gone: ${file}")
    continue()
  endif()
  file(REAL_PATH "${folder}" now)
  if(NOT now STREQUAL place)
    message(STATUS "Keeping ${file}: a link on the way leads to ${now}")
    math(EXPR kept "${kept} + 1")
  elseif(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}")
    message(STATUS "Keeping ${file}: no longer the file installed")
    math(EXPR kept "${kept} + 1")
  else()
    file(SHA256 "${file}" sum)
    if(NOT sum STREQUAL installed_sum)
      message(STATUS "Keeping ${file}: changed since the install")
      math(EXPR kept "${kept} + 1")
    else()
      message(STATUS "Removing: ${file}")
      file(REMOVE "${file}")
    endif()
  endif()
endforeach()

# The deepest folders first; a folder is removed only when empty (rmdir),
# and only where it is the one the install made, not a link or what one
# leads to. A folder it made above PREFIX holds PREFIX, so it was made there
# too and has no link of its own.
list(SORT made ORDER DESCENDING)
foreach(dir IN LISTS made)
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  inside("${dir}" ok)
  set(place "")
  if(ok OR dir STREQUAL PREFIX)
    real_place("${dir}" place)
  else()
    # Above the prefix: as far above root as it is above PREFIX.
    cmake_path(IS_PREFIX dir "${PREFIX}" NORMALIZE above)
    if(above)
      set(place "${root}")
      set(up "${PREFIX}")
      while(NOT up STREQUAL dir AND NOT up STREQUAL "/")
        get_filename_component(up "${up}" DIRECTORY)
        get_filename_component(place "${place}" DIRECTORY)
      endwhile()
    endif()
  endif()
  file(REAL_PATH "${dir}" now)
  if(place STREQUAL "")
    message(STATUS "Keeping the folder ${dir}: outside ${PREFIX}")
  elseif(IS_SYMLINK "${dir}" OR NOT now STREQUAL place)
    message(STATUS "Keeping the folder ${dir}: a link, or one on the way, leads to ${now}")
  else()
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    if(left STREQUAL "")
      message(STATUS "Removing the folder: ${dir}")
      execute_process(COMMAND rmdir -- "${dir}" RESULT_VARIABLE failed)
      if(failed)
        message(STATUS "Keeping the folder, not empty: ${dir}")
      endif()
    else()
      message(STATUS "Keeping the folder, not empty: ${dir}")
    endif()
  endif()
endforeach()
if(kept GREATER 0)
  message(FATAL_ERROR "uninstall: ${kept} of the files listed were kept, as said above; "
                      "the record stays in ${BUILD}")
endif()
file(REMOVE "${record}" "${manifest}")
