// SPDX-License-Identifier: MIT
// What the toolkit says on standard error, passed through one handler: its
// fatal errors end the program with their message and exit status 1, never
// an abort and a core file; a toolkit thread that cannot be started (no
// memory for its stack) ends it the same way, as the toolkit would hang
// without it; and while a window is larger than memory allows, the
// toolkit's complaints about painting it are left out, one line of ours
// saying it instead.
#pragma once

#include <string>

class TToolkitMessages {
public:
    // Before the application object is made; `program` leads our lines.
    static void Install(const std::string& program);
    // The client area of `width` x `height` could not have its memory
    // (true, said once until it can again) or has it again (false).
    static void ShortOfMemory(bool isShort, int width = 0, int height = 0);
    // Whether the toolkit said, since the last call, that it could not make
    // the memory for a window's picture on Wayland.
    static bool TakeWaylandBufferFailure();
};
