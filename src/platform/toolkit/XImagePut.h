// SPDX-License-Identifier: MIT
// Puts a surface's pixels into an X window of its own, straight through the
// window system's X connection: each changed box is queued as a PutImage
// request (ShmPutImage, from memory the server shares, where the server has
// MIT-SHM) and the queue is sent when Flush is called.
#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <memory>

class TXImagePutter {
public:
    // For `window` on the xcb connection `connection`; null when the
    // window's pixels are not laid out as the surface's (32-bit words,
    // 0x00RRGGBB, this machine's byte order), so that nothing can be put
    // without converting.
    static std::unique_ptr<TXImagePutter> Create(void* connection, uint32_t window);
    ~TXImagePutter();
    TXImagePutter(const TXImagePutter&) = delete;
    TXImagePutter& operator=(const TXImagePutter&) = delete;

    // Memory for the surface that the server reads without a copy; lends
    // none when the server cannot share memory with us.
    TSurface::Lender Lender();
    // Queues the box of the surface, at the same place in the window.
    void Put(const TSurface& surface, const TRect& box);
    // Sends what is queued.
    void Flush();
    // For tests and benchmarks: whether the pixels go through shared memory.
    bool SharesMemory() const;

    struct State;  // shared with the memory it lends, which may outlive it

private:
    explicit TXImagePutter(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};
