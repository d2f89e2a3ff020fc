// SPDX-License-Identifier: MIT
// The one door between the class library and the toolkit.
//
// The seam's rules:
// - Nothing of the toolkit passes it: plain C++ and the platform's values
//   (TRect, TColor, UTF-8 strings), callbacks, and the surface to present.
// - The class library reaches the toolkit through TToolkit and
//   TNativeWindow alone, and never includes a file of platform/toolkit/.
//   The toolkit reaches back only through what it is handed here: the
//   callbacks, the surface it presents, the timers it ticks.
// - Which toolkit the class library gets is chosen when the program is
//   linked: MakeToolkit is defined by the toolkit library the program links
//   (the Qt one in platform/toolkit/). The program itself never names it.
// - The toolkit draws nothing on a surface: it rasterises shapes into
//   spans, and the surface fills them with its colours.
// - Texts are shown as given, plain text, never markup; the class library
//   makes text from outside readable first.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSurface;
class TTimerSource;

// A shape's pixels as spans of rows in increasing order, cut to the clip.
using TSpans = std::vector<TSpan>;

// A menu bar's item: a drop-down with items of its own, or a command.
struct TMenuEntry {
    std::string caption;  // "&" before the access key shown
    std::vector<TMenuEntry> items;
    std::function<void()> command;
};

enum class TShowState { kNormal, kMinimized, kMaximized };

// What a new system window starts with.
struct TWindowSetup {
    std::string caption;
    std::vector<TMenuEntry> menu;  // none: no menu bar
    TColor colour = 0;             // the client area's
    TRect outer;                   // place and size with frame and menu bar
    // The close box, Close on the window menu, Alt+F4: the window stays
    // until this decides.
    std::function<void()> onClose;
    // No memory for a surface of the client area's size: called once, from
    // the event loop after the resize, until the surface has the client
    // area's size again.
    std::function<void()> onShortOfMemory;
};

// A form's system window: the menu bar on top, below it the client area,
// which presents the surface and follows its changes.
class TNativeWindow {
public:
    virtual ~TNativeWindow() = default;
    // Place and size by the outer frame.
    virtual void PlaceOuter(const TRect& outer) = 0;
    // Shown, raised and activated.
    virtual void Show(TShowState state) = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual int32_t ClientWidth() const = 0;
    virtual int32_t ClientHeight() const = 0;
    // The outer size changed by what the client area's must change.
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual void SetClientColour(TColor colour) = 0;
};

// What the application asks of the toolkit, for its start and its run.
struct TApplicationHooks {
    std::string title;  // the application's name
    // Within a catch, for whatever escapes an event's handling.
    std::function<void()> onError;
    // The session's end (the session manager's quit), or an ending signal
    // (SIGTERM, SIGHUP, SIGINT) with its number, taken into the event loop.
    std::function<void(int signal)> onEnd;
};

class TToolkit {
public:
    virtual ~TToolkit() = default;

    // Before Start: empty when a display can be reached, and the toolkit
    // is then set to open the one found; else what was tried, for the
    // message.
    virtual std::string Unreachable(int argc, char** argv) = 0;
    // Before Start: empty when the toolkit can start, and it is then set to
    // open the display found; else the line to say on standard error, after
    // `program`, before the program ends with exit status 1. By default
    // the no-display line of Unreachable's answer.
    virtual std::string Refusal(int argc, char** argv, const std::string& program);
    // Empty when a window of the outer rectangle `outer` fits its screen
    // at the toolkit's scale factor, or nothing scales it; else the line
    // that says why it cannot be shown, after `program`.
    virtual std::string ScaleRefusal(const std::string& program, const TRect& outer) {
        (void)program, (void)outer;
        return {};
    }
    // After an ending signal has been acted on and its shutdown has run:
    // a program that starts again in the same process (a new main form)
    // can be ended by one again.
    virtual void RearmEndSignals() {}
    // The program has ended with `status`, or by the end signal `signal`
    // (0 for none); Stop follows. A toolkit whose teardown can hang bounds it
    // here, ending the process as the program ended.
    virtual void Ending(int status, int signal) { (void)status, (void)signal; }
    // The toolkit's application, made unless the process has one. Stop
    // undoes it.
    virtual void Start(int& argc, char** argv, TApplicationHooks hooks) = 0;
    virtual void Stop() = 0;
    // The program's desktop entry (its file's name without ".desktop"),
    // by which a desktop finds its launcher and icon: the windows' app id
    // on Wayland, their class on X. Before any window is made.
    virtual void SetDesktopEntry(const std::string& name) = 0;
    // The event loop, until ExitLoop.
    virtual void RunLoop() = 0;
    virtual void ExitLoop() = 0;
    // `step` runs from the event loop, once the events before it are done.
    virtual void Post(std::function<void()> step) = 0;
    virtual void ProcessMessages() = 0;

    // A modal message box with an OK button. `owned`: over the active
    // window, which is active again once the box is answered.
    virtual void ShowBox(const std::string& caption, const std::string& text, bool owned) = 0;
    // Every open box answered, so that its own loop ends.
    virtual void CloseBoxes() = 0;

    // The system's timers.
    virtual TTimerSource& Timers() = 0;

    // A hidden system window presenting `surface`, which outlives it.
    virtual std::unique_ptr<TNativeWindow> CreateWindow(TSurface& surface, TWindowSetup setup) = 0;

    // The pixels of an ellipse through the centres of the pixels from
    // bounds.Left to bounds.Right - 1 (and Top to Bottom - 1): its inside,
    // and its outline drawn with a round pen `penWidth` wide.
    struct EllipseSpans {
        TSpans inside, outline;
    };
    virtual EllipseSpans Ellipse(const TRect& bounds, int32_t penWidth, const TRect& clip) = 0;
    // The pixels a round pen `penWidth` wide covers from the centre of
    // pixel `from` to that of `to`.
    virtual TSpans Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip) = 0;
};

// The toolkit the program was linked with, made at the first call; it
// lives as long as the process.
TToolkit& Toolkit();

// Defined by the toolkit library the program links.
std::unique_ptr<TToolkit> MakeToolkit();
