// SPDX-License-Identifier: MIT
// The headless toolkit's records, and its choice for whoever links it.
#include "support/headless_toolkit.h"

#include <algorithm>

std::unique_ptr<TToolkit> MakeToolkit() { return std::make_unique<THeadlessToolkit>(); }

// The cast relies on Toolkit() handing out the object that MakeToolkit above creates.
THeadlessToolkit& Headless() { return static_cast<THeadlessToolkit&>(Toolkit()); }

namespace {

std::string Text(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

}  // namespace

// The class declares setup before outer, so setup is built first; outer must read setup.outer,
// since s has been moved from by then.
THeadlessWindow::THeadlessWindow(TWindowSetup s) : setup(std::move(s)), outer(setup.outer) {}

// CreateWindow lists a raw pointer while its caller owns the window; taking it out here keeps the
// list to live windows.
THeadlessWindow::~THeadlessWindow() {
    auto& windows = Headless().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void THeadlessWindow::PlaceOuter(const TRect& r) {
    outer = r;
    calls.push_back("PlaceOuter " + Text(r));
}

void THeadlessWindow::Show(TShowState state) {
    visible = true;
    calls.push_back(state == TShowState::kNormal      ? "Show normal"
                    : state == TShowState::kMinimized ? "Show minimized"
                                                      : "Show maximized");
}

void THeadlessWindow::Hide() {
    visible = false;
    calls.push_back("Hide");
}

int32_t THeadlessWindow::ClientWidth() const {
    return std::max(0, outer.Right - outer.Left - 2 * kFrame);
}

int32_t THeadlessWindow::ClientHeight() const {
    const int32_t bar = setup.menu.empty() ? 0 : kMenuBar;
    return std::max(0, outer.Bottom - outer.Top - 2 * kFrame - bar);
}

void THeadlessWindow::SetClientSize(int32_t width, int32_t height) {
    calls.push_back("SetClientSize " + std::to_string(width) + "," + std::to_string(height));
    // Adds what the frame takes, outer less client: from an outer width of 100, client 92, a
    // request for 200 gives 200 + 100 - 92 = 208. Left and Top stay.
    outer.Right = outer.Left + std::max(0, width + (outer.Right - outer.Left) - ClientWidth());
    outer.Bottom = outer.Top + std::max(0, height + (outer.Bottom - outer.Top) - ClientHeight());
}

void THeadlessWindow::SetClientColour(TColor colour) {
    calls.push_back("SetClientColour " + std::to_string(colour));
}

std::string THeadlessToolkit::Unreachable(int, char**) { return unreachable; }

void THeadlessToolkit::Start(int&, char**, TApplicationHooks h) {
    started = true;
    hooks = std::move(h);
}

void THeadlessToolkit::Stop() {
    started = false;
    hooks = {};
    posted.clear();
}

void THeadlessToolkit::RunLoop() {
    // Cleared first, so an earlier ExitLoop cannot end this run. An empty queue ends it too, where
    // a window system would wait for events.
    exit = false;
    while (!exit && !posted.empty()) ProcessMessages();
}

void THeadlessToolkit::ProcessMessages() {
    std::deque<std::function<void()>> now;
    // Steps posted while these run go to the emptied queue and wait for the next call; adding to
    // the deque being walked would invalidate its iterators.
    now.swap(posted);
    for (auto& step : now) step();
}

void THeadlessToolkit::ShowBox(const std::string& caption, const std::string& text, bool owned) {
    boxes.push_back({caption, text, owned});
    if (whileBoxOpen) whileBoxOpen();
}

std::unique_ptr<TNativeWindow> THeadlessToolkit::CreateWindow(TSurface&, TWindowSetup setup) {
    auto window = std::make_unique<THeadlessWindow>(std::move(setup));
    windows.push_back(window.get());
    return window;
}

// Ids count up from 1 and are not reused. The interval is ignored, as no clock runs here.
int THeadlessToolkit::Start(TTimer& timer, uint32_t) {
    timers[++lastTimer] = &timer;
    return lastTimer;
}
