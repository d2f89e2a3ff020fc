// SPDX-License-Identifier: MIT
// An X server reached before the toolkit tries, within a time.
#include "platform/toolkit/x/XReach.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <xcb/xcb.h>

namespace {

// xcb_connect waits for the server's answer without a limit. It runs on a
// thread of its own, which is left behind when the answer is late: it
// closes what it got once the answer comes, if ever.
xcb_connection_t* ConnectInTime(const std::string& name, int seconds, int& screen) {
    struct Attempt {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false, abandoned = false;
        xcb_connection_t* connection = nullptr;
        int screen = 0;
    };
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread([attempt, name] {
            int number = 0;
            xcb_connection_t* connection = xcb_connect(name.c_str(), &number);
            std::lock_guard<std::mutex> hold(attempt->lock);
            if (attempt->abandoned) {
                xcb_disconnect(connection);
                return;
            }
            attempt->connection = connection;
            attempt->screen = number;
            attempt->finished = true;
            attempt->done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (an address-space limit): the wait as it was.
        return xcb_connect(name.c_str(), &screen);
    }
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->done.wait_for(hold, std::chrono::seconds(seconds),
                                [&] { return attempt->finished; })) {
        attempt->abandoned = true;
        return nullptr;
    }
    screen = attempt->screen;
    return attempt->connection;
}

}  // namespace

TXReach::TResult TXReach::Reach(const std::string& name, int seconds, int& screen, void*& kept) {
    screen = 0;
    xcb_connection_t* connection = ConnectInTime(name, seconds, screen);
    if (connection == nullptr) return TResult::kNoAnswer;
    TResult reach = TResult::kNone;
    const int error = xcb_connection_has_error(connection);
    if (error == 0)
        reach = screen >= 0 && screen < xcb_setup_roots_length(xcb_get_setup(connection))
                    ? TResult::kReached
                    : TResult::kNoScreen;
    else if (error == XCB_CONN_CLOSED_INVALID_SCREEN)
        reach = TResult::kNoScreen;
    if (reach == TResult::kReached) {
        kept = connection;
    } else {
        xcb_disconnect(connection);
    }
    return reach;
}

void TXReach::Close(void* connection) {
    if (connection != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(connection));
}
