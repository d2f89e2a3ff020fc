# SPDX-License-Identifier: MIT
# The frame file names from src/app/frame-files.txt: VELTRANO_FRAME_FILES,
# and the header app/FrameFiles.h (C and C++) in the build tree, found
# through the interface library veltrano_frame_files.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/app/frame-files.txt VELTRANO_FRAME_FILES REGEX "^[^#]")
list(LENGTH VELTRANO_FRAME_FILES VELTRANO_FRAME_COUNT)
set(names "")
foreach(name ${VELTRANO_FRAME_FILES})
  string(APPEND names "\"${name}\", ")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/app/FrameFiles.h CONTENT
[=[// SPDX-License-Identifier: MIT
// Made by the build from src/app/frame-files.txt: the wheel's pictures, in
// the order they are loaded and shown.
#pragma once

#define VELTRANO_FRAME_COUNT @VELTRANO_FRAME_COUNT@
static const char* const kFrameFiles[VELTRANO_FRAME_COUNT] = {@names@};
]=] @ONLY)
add_library(veltrano_frame_files INTERFACE)
target_include_directories(veltrano_frame_files INTERFACE ${PROJECT_BINARY_DIR}/generated)
