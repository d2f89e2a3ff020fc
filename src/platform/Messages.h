// SPDX-License-Identifier: MIT
// Every text the platform shows a user, in one place. Formats use printf
// conventions and are filled in by Exceptions.cpp.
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

}  // namespace msg
