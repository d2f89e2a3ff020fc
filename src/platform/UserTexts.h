// SPDX-License-Identifier: MIT
// Every text the platform shows a user, in one place. Formats use printf
// conventions and are filled in with Format (Exceptions.h) where they are
// shown: the errors' texts in Exceptions.cpp, the start-up box's and the
// no-display line in Form.cpp and the display probe.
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
// An X display whose server has no screen of the number the name gives.
inline constexpr const char kDisplayNoScreenFormat[] = "\"%s\" (its server has no screen %d)";
// An X server that took the connection and did not answer in the seconds given.
inline constexpr const char kDisplayNoAnswerFormat[] = "\"%s\" (no answer in %d s)";
// Said once on standard error, after "program: ", when such an X server's
// Wayland compositor is used instead; the program goes on.
inline constexpr const char kDisplayInsteadFormat[] =
    "the X display \"%s\" did not answer in %d s; using the Wayland display \"%s\"";
inline constexpr const char kNoteFormat[] = "%s: %s\n";
// The same way, for a platform name no platform plugin has (the names
// asked for, then every one installed), and a scale factor that cannot work.
inline constexpr const char kUnknownPlatformFormat[] =
    "%s: there is no platform %s (the toolkit has %s)";
inline constexpr const char kPlatformNamesJoin[] = ", ";
inline constexpr const char kScaleTooLargeFormat[] =
    "%s: at the scale factor %g the window (%g x %g) does not fit the screen (%d x %d)";
inline constexpr const char kScaleTooSmallFormat[] =
    "%s: at the scale factor %g the window (%g x %g) is too small to use (the factor must be "
    "at least %g)";
inline constexpr const char kBadScaleFactorFormat[] =
    "%s: the scale factor QT_SCALE_FACTOR=%s cannot work (it must be a number above 0)";

// Said on standard error when the toolkit cannot start a thread of its own
// (no memory for its stack), after which the program ends with exit status 1;
// and once when the client area grows past the memory to be had for it.
// Said on standard error for memory that could not be had where no error
// box could take it (kOutOfMemory), before the program ends with status 1.
inline constexpr const char kUncaughtFormat[] = "%s: %s.\n";
// Before the toolkit starts, under an address-space limit that leaves it
// less room than it takes.
inline constexpr const char kNoRoomToStartFormat[] =
    "%s: not enough memory to start: the address space limit (ulimit -v) leaves less than "
    "the %d MiB the toolkit takes";
// Once the screen is known: a window grown to its size would not have room.
inline constexpr const char kNoRoomForScreenFormat[] =
    "%s: not enough memory to start: the address space limit (ulimit -v) leaves less than "
    "the %d MiB a window of the screen's size (%d x %d) takes";
inline constexpr const char kToolkitThreadFormat[] =
    "%s: not enough memory to start the toolkit's threads";
inline constexpr const char kShortOfMemoryFormat[] =
    "%s: not enough memory for a client area of %d x %d; the drawing keeps its size";

// The program's own options, answered on standard output before any display
// is opened; the other arguments must be the toolkit's options that follow.
// veltrano(1) says the same.
inline constexpr const char kVersionFormat[] = "veltrano %s\n";
inline constexpr const char kUsage[] =
    "Usage: veltrano [TOOLKIT OPTIONS]\n"
    "  or:  veltrano --help | -h | --version\n";
inline constexpr const char kHelpText[] =
    "\n"
    "Draws two circles and rolls a wheel up a ramp. The six wheel pictures,\n"
    "K0.bmp ... K75.bmp, are read from the current directory.\n"
    "\n"
    "Options:\n"
    "  -h, --help  Show this help.\n"
    "  --version   Show the version.\n"
    "Each alone: with another argument it is a usage error.\n"
    "\n"
    "Toolkit options (also with two dashes):\n"
    "  -display NAME    The X display to open, in place of DISPLAY.\n"
    "  -platform NAME   The window system: xcb (X), wayland, offscreen, in place\n"
    "                   of QT_QPA_PLATFORM.\n"
    "  -name NAME       The window's resource name (the instance of WM_CLASS).\n"
    "  -reverse         Lay the window out right to left.\n"
    "  -geometry GEOMETRY  Taken; the window's place and size are its own.\n"
    "A \"--\" ends the options; any other argument is a usage error (exit status 2).\n";
// Usage errors, said on standard error after "veltrano: ", followed by
// kUsage; the exit status is then 2.
inline constexpr const char kUsageErrorFormat[] = "veltrano: %s\n";
inline constexpr const char kOptionAloneFormat[] = "%s takes no other argument";
inline constexpr const char kUnknownOptionFormat[] = "unknown option: %s";
inline constexpr const char kOperandFormat[] = "unexpected argument: %s";
inline constexpr const char kMissingValueFormat[] = "%s needs a value";
// An answer that could not be written (a full disk, a closed pipe), after
// "veltrano: ", with the system's reason; the exit status is then 1.
inline constexpr const char kStandardOutputFormat[] = "veltrano: standard output: %s\n";
// The boxes of the title bar the program draws itself on Wayland, as tool
// tips and to screen readers, and the items of its own window menu where the
// compositor has none: in the menu bar's language.
inline constexpr const char kMinimiseBox[] = "Свернуть";
inline constexpr const char kMaximiseBox[] = "Развернуть";
inline constexpr const char kRestoreBox[] = "Восстановить";
inline constexpr const char kCloseBox[] = "Закрыть";

}  // namespace msg
