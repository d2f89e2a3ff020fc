// SPDX-License-Identifier: MIT
// Presents a surface in an X window of its own, straight through the window
// system's X connection: each changed box is put to the server at once, from
// memory the server shares (MIT-SHM) where it has that extension.
#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <memory>

class TXPresenter {
public:
    // For `window` on the xcb connection `connection`; null when the
    // window's pixels are not laid out as the surface's (32-bit words,
    // 0x00RRGGBB, this machine's byte order), so that nothing can be put
    // without converting.
    static std::unique_ptr<TXPresenter> Create(void* connection, uint32_t window);
    ~TXPresenter();
    TXPresenter(const TXPresenter&) = delete;
    TXPresenter& operator=(const TXPresenter&) = delete;

    // Memory for the surface that the server reads without a copy; lends
    // none when the server cannot share memory with us.
    TSurface::Lender Lender();
    // Queues the box of the surface, at the same place in the window.
    void Put(const TSurface& surface, const TRect& box);
    // Sends what is queued.
    void Flush();
    bool SharesMemory() const;

    struct State;  // shared with the memory it lends, which may outlive it

private:
    explicit TXPresenter(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};
