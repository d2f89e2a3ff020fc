// SPDX-License-Identifier: MIT
// Puts a surface's pixels into an X window of its own, straight through the
// window system's X connection: each changed box is queued as a PutImage
// request (ShmPutImage, from memory shared with the server, where the
// server can share it through MIT-SHM) and the queue is sent when Flush is
// called.
#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <memory>

class TXImagePutter {
public:
    // How pixels reach the server, best first:
    enum class Sharing {
        kDescriptor,  // memory of our own passed by file descriptor (MIT-SHM 1.2)
        kSystemV,     // a System V segment, used once the server showed it reads ours
        kNone,        // through the connection
    };
    // For `window` on the xcb connection `connection`; null when the
    // window's pixels are not laid out as the surface's (32-bit words,
    // 0x00RRGGBB, this machine's byte order), so that nothing can be put
    // without converting. `best` is the best way tried; the server and the
    // connection decide whether it can be had.
    static std::unique_ptr<TXImagePutter> Create(void* connection, uint32_t window,
                                                 Sharing best = Sharing::kDescriptor);
    ~TXImagePutter();
    TXImagePutter(const TXImagePutter&) = delete;
    TXImagePutter& operator=(const TXImagePutter&) = delete;

    // Memory for the surface that the server reads without a copy; lends
    // none when the server cannot share memory with us.
    TSurface::Lender Lender();
    // Queues the box of the surface, at the same place in the window; what
    // of the box lies beyond the surface shows its background.
    void Put(const TSurface& surface, const TRect& box);
    // Sends what is queued.
    void Flush();
    // For tests and benchmarks: how the pixels go, as far as known (the way
    // settles with the first memory lent).
    Sharing Shares() const;
    bool SharesMemory() const { return Shares() != Sharing::kNone; }

    struct State;  // shared with the memory it lends, which may outlive it

private:
    explicit TXImagePutter(std::shared_ptr<State> state);
    void FillBeyond(const TSurface& surface, const TRect& box);
    std::shared_ptr<State> state_;
};
