// SPDX-License-Identifier: MIT
// Every text the platform shows a user, in one place. Formats use printf
// conventions and are filled in with Format (Exceptions.h) where they are
// shown: the errors' texts in Exceptions.cpp, the start-up box's and the
// no-display line in Forms.cpp and the display probe.
#pragma once

namespace msg {

inline constexpr const char kFOpenError[] = "Cannot open file \"%s\". %s";
inline constexpr const char kReadError[] = "Stream read error";
inline constexpr const char kInvalidImage[] = "Bitmap image is not valid";
inline constexpr const char kOSError[] = "System Error.  Code: %d.\r\n%s";
inline constexpr const char kOutOfResources[] = "Out of system resources";
inline constexpr const char kOutOfMemory[] = "Out of memory";
inline constexpr const char kNoTimers[] = "Not enough timers available";
inline constexpr const char kWindowDCError[] = "Error creating window device context";

// The box shown when start-up fails before the event loop runs.
inline constexpr const char kApplicationErrorCaption[] = "Application Error";
inline constexpr const char kApplicationErrorFormat[] = "Exception %s in module %s at %p.\n%s";

// Said on standard error, after the program's name, when no window system
// can be reached; the program then ends with exit code 1. The display is
// named as tried, in quotes; when none is named, kNoDisplaySet stands there.
inline constexpr const char kNoDisplayFormat[] = "%s: cannot open the display %s";
inline constexpr const char kDisplayNameFormat[] = "\"%s\"";
inline constexpr const char kDisplayNamesJoin[] = " or ";
inline constexpr const char kNoDisplaySet[] = "(neither DISPLAY nor WAYLAND_DISPLAY is set)";

}  // namespace msg
