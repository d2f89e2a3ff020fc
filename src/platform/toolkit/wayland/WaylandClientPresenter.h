// SPDX-License-Identifier: MIT
// The client area on Wayland: a subsurface of the window's, made once the
// window has its surface (at its first paint) and dropped as the window
// hides, showing the surface's pixels from buffers shared with the
// compositor (TWaylandPresenter).
#pragma once

#include "platform/toolkit/ClientPresenter.h"

#include <QPoint>

#include <memory>

class QWidget;
class TSurface;
class TWaylandPresenter;

class TWaylandClientPresenter final : public TClientPresenter {
public:
    TWaylandClientPresenter(QWidget& client, TSurface& surface);
    ~TWaylandClientPresenter() override;

    bool Direct() const override { return presenter_ != nullptr; }
    void Painting() override;
    void Moved() override;
    void Resized(int width, int height) override;
    void Hidden() override;
    bool Pending() const override;
    void Put(const TRect& box) override;
    void Flush() override;

private:
    void Start();

    QWidget& client_;
    TSurface& surface_;
    std::unique_ptr<TWaylandPresenter> presenter_;
    bool untried_ = true;  // the subsurface is to be tried at the next paint
    QPoint placed_;
};
