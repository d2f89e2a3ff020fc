// SPDX-License-Identifier: MIT
// The client area on X: an X window of its own into which the surface's
// changed boxes go straight through the X connection (TXImagePutter),
// with nothing of the toolkit's painting on it. Not scaled, where the
// window would have more pixels than the surface.
#pragma once

#include "platform/toolkit/ClientPresenter.h"

#include <memory>

class QWidget;
class TSurface;
class TXImagePutter;

class TXClientPresenter final : public TClientPresenter {
public:
    // None where the area cannot be presented so.
    static std::unique_ptr<TXClientPresenter> Make(QWidget& client, TSurface& surface,
                                                   void* connection);
    TXClientPresenter(TSurface& surface, std::unique_ptr<TXImagePutter> putter);
    ~TXClientPresenter() override;

    bool Direct() const override { return true; }
    bool PaintsOnScreen() const override { return true; }
    void Put(const TRect& box) override;
    void Flush() override;

private:
    TSurface& surface_;
    std::unique_ptr<TXImagePutter> putter_;
};
