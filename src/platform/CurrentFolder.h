// SPDX-License-Identifier: MIT
// The current folder, as a message names it.
#pragma once

#include <string>

// Where the process stands. When the system no longer has a name for it (the
// folder was deleted), the kernel's own record of it, which Linux marks
// " (deleted)", so that a message still tells where the program looked.
std::string CurrentDirectory();
