// SPDX-License-Identifier: MIT
// Start-up work the toolkit would do on the main thread when it first needs
// it, begun on a thread of its own as soon as the application object exists,
// so that it is done, or nearly, when the main thread gets there while it
// makes the window: the font database with the font configuration, then the
// image format plugins (the menu bar's extension arrow asks them all).
// Nothing is done that the toolkit would not do anyway. Where the main
// thread gets there first, it waits for the font database under way
// instead of filling it twice, or the thread waits for the main thread's.
// Begun any earlier, the font configuration's reading of the environment
// could meet the toolkit's start changing it, which the C library does not
// allow. Under a limit of address space that leaves no room for a thread,
// nothing is done ahead.
#pragma once

#include <thread>

class TStartAhead {
public:
    TStartAhead();
    // Waits for what is under way.
    ~TStartAhead();
    TStartAhead(const TStartAhead&) = delete;
    TStartAhead& operator=(const TStartAhead&) = delete;

    // Whether the work has a thread of its own.
    bool Started() const { return thread_.joinable(); }

private:
    std::thread thread_;
};
