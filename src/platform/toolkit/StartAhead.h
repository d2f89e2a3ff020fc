// SPDX-License-Identifier: MIT
// Start-up work the toolkit would do on the main thread when it first needs
// it, begun at once on a thread of its own so that it is done, or nearly,
// when the main thread gets there: the font configuration while the
// toolkit loads, and once the application object exists the image format
// plugins (the menu bar's extension arrow asks them all) and the font
// database. Nothing is done that the toolkit would not do anyway. Where the
// main thread gets there first, it waits for the font database under way
// instead of filling it twice; the configuration it may read a second time.
// Under a limit of address space that leaves no room for a thread, nothing
// is done ahead.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class TStartAhead {
public:
    TStartAhead();
    // Waits for what is under way; what was not begun is not.
    ~TStartAhead();
    TStartAhead(const TStartAhead&) = delete;
    TStartAhead& operator=(const TStartAhead&) = delete;

    // The application object exists: the work that needs it may begin.
    void ApplicationMade();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    enum { kWaiting, kGo, kCancelled } state_ = kWaiting;
    std::thread thread_;
};
