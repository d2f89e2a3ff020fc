# SPDX-License-Identifier: MIT
# The reader's sources, for the main build and the fuzz build alike.
set(BMP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelArrays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Storage.cpp)
