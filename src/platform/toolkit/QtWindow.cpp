// SPDX-License-Identifier: MIT
// The class library's requests of a form's window, in the toolkit's terms.
#include "platform/toolkit/QtWindow.h"

#include "platform/toolkit/ClientArea.h"
#include "platform/toolkit/EndSignals.h"
#include "platform/toolkit/FormWindow.h"
#include "platform/toolkit/QtText.h"

#include <algorithm>

// The window keeps a reference to `surface`, so the surface has to outlive it. The callbacks and
// the menu are in place before the first sizing, so a memory shortage met there can already be
// reported.
TQtWindow::TQtWindow(TSurface& surface, TWindowSetup setup)
    : window_(std::make_unique<TFormWindow>(surface, setup.colour)) {
    TFormWindow& w = *window_;
    w.setWindowTitle(Q(setup.caption));
    w.OnClose = std::move(setup.onClose);
    w.SetOnShortOfMemory(std::move(setup.onShortOfMemory));
    w.AddMenu(setup.menu);
    PlaceOuter(setup.outer);
    w.Layout();
}

// Defined here, where TFormWindow is complete; the header only declares it, and unique_ptr could
// not delete it there.
TQtWindow::~TQtWindow() = default;

void TQtWindow::PlaceOuter(const TRect& r) {
    // Right and Bottom are exclusive: Left 10 and Right 110 give a width of 100.
    window_->PlaceOuter(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TQtWindow::Show(TShowState state) {
    TFormWindow& w = *window_;
    w.ShowPlaced([&] {
        switch (state) {
            case TShowState::kMaximized: w.showMaximized(); break;
            case TShowState::kMinimized: w.showMinimized(); break;
            case TShowState::kNormal: w.show(); break;
        }
    });
    w.raise();
    w.activateWindow();
    TEndSignals::WindowShown();
}

void TQtWindow::Hide() { window_->hide(); }

bool TQtWindow::Visible() const { return window_->isVisible(); }

int32_t TQtWindow::ClientWidth() const { return window_->Client()->width(); }

int32_t TQtWindow::ClientHeight() const { return window_->Client()->height(); }

void TQtWindow::SetClientSize(int32_t width, int32_t height) {
    TFormWindow& w = *window_;
    // Adds what the window has beyond its client area now: with a 300x200 client in a 300x225
    // window, asking for 400x300 resizes to 400x325. Negative results become 0.
    w.resize(std::max(0, width + w.width() - w.Client()->width()),
             std::max(0, height + w.height() - w.Client()->height()));
}

void TQtWindow::SetClientColour(TColor colour) { window_->SetClientColour(colour); }
