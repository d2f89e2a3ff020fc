// SPDX-License-Identifier: MIT
// A toolkit without a window system, for the tests of the class library
// above the seam: it records what the class library asked of it and gives
// back what a test told it to. A test program links it instead of the Qt
// toolkit (it defines MakeToolkit) and reaches it through Headless().
// It rasterises nothing: ellipses and lines draw no pixels here.
#pragma once

#include "platform/Timers.h"
#include "platform/Toolkit.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class THeadlessWindow final : public TNativeWindow {
public:
    explicit THeadlessWindow(TWindowSetup setup);
    ~THeadlessWindow() override;

    void PlaceOuter(const TRect& outer) override;
    void Show(TShowState state) override;
    void Hide() override;
    bool Visible() const override { return visible; }
    int32_t ClientWidth() const override;
    int32_t ClientHeight() const override;
    void SetClientSize(int32_t width, int32_t height) override;
    void SetClientColour(TColor colour) override;

    // The room the frame and the menu bar take from the outer size.
    static constexpr int32_t kFrame = 4, kMenuBar = 20;

    TWindowSetup setup;  // as given; onClose and the menu's commands callable
    TRect outer;
    bool visible = false;
    std::vector<std::string> calls;  // each request, as text
};

class THeadlessToolkit final : public TToolkit, public TTimerSource {
public:
    std::string Unreachable(int argc, char** argv) override;
    void Start(int& argc, char** argv, TApplicationHooks hooks) override;
    void Stop() override;
    void SetDesktopEntry(const std::string& name) override { desktopEntry = name; }
    void RunLoop() override;
    void ExitLoop() override { exit = true; }
    void Post(std::function<void()> step) override { posted.push_back(std::move(step)); }
    void ProcessMessages() override;
    void ShowBox(const std::string& caption, const std::string& text, bool owned) override;
    void CloseBoxes() override { ++boxesClosed; }
    TTimerSource& Timers() override { return *this; }
    std::unique_ptr<TNativeWindow> CreateWindow(TSurface& surface, TWindowSetup setup) override;
    EllipseSpans Ellipse(const TRect&, int32_t, const TRect&) override { return {}; }
    TSpans Line(TPoint, TPoint, int32_t, const TRect&) override { return {}; }

    int Start(TTimer& timer, uint32_t interval) override;
    void Stop(int id) override { timers.erase(id); }

    // What a test sets.
    std::string unreachable;             // what Unreachable answers
    std::function<void()> whileBoxOpen;  // runs while a box is open

    // What the class library did.
    struct Box {
        std::string caption, text;
        bool owned;
    };
    std::vector<Box> boxes;
    int boxesClosed = 0;
    bool started = false;
    std::string desktopEntry;
    TApplicationHooks hooks;
    std::deque<std::function<void()>> posted;
    bool exit = false;
    std::vector<THeadlessWindow*> windows;  // alive, oldest first
    std::map<int, TTimer*> timers;
    int lastTimer = 0;
};

// The toolkit this test program was linked with.
THeadlessToolkit& Headless();
