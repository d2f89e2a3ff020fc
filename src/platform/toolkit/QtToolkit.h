// SPDX-License-Identifier: MIT
// The toolkit behind the seam, on Qt Widgets: the application object, its
// loop and boxes, the timers, the form windows and the rasteriser.
#pragma once

#include "platform/Toolkit.h"

#include <memory>

class QApplication;
class TDisplayProbe;
class TEndSignals;
class TStartAhead;
class TSystemTimers;

class TQtToolkit final : public TToolkit {
public:
    TQtToolkit();
    ~TQtToolkit() override;

    std::string Unreachable(int argc, char** argv) override;
    std::string Refusal(int argc, char** argv, const std::string& program) override;
    std::string ScaleRefusal(const std::string& program, const TRect& outer) override;
    void RearmEndSignals() override;
    void Start(int& argc, char** argv, TApplicationHooks hooks) override;
    void Stop() override;
    void Ending(int status, int signal) override;
    void SetDesktopEntry(const std::string& name) override;
    void RunLoop() override;
    void ExitLoop() override;
    void Post(std::function<void()> step) override;
    void ProcessMessages() override;
    void ShowBox(const std::string& caption, const std::string& text, bool owned) override;
    void CloseBoxes() override;
    TTimerSource& Timers() override;
    std::unique_ptr<TNativeWindow> CreateWindow(TSurface& surface, TWindowSetup setup) override;
    EllipseSpans Ellipse(const TRect& bounds, int32_t penWidth, const TRect& clip) override;
    TSpans Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip) override;

private:
    std::unique_ptr<TStartAhead> ahead_;    // begun with the application object
    std::unique_ptr<TDisplayProbe> probe_;  // its connection open until the toolkit has one
    std::unique_ptr<QApplication> app_;     // null where the process had one
    std::unique_ptr<TEndSignals> endSignals_;
    TSystemTimers* timers_ = nullptr;  // made with the first timer, kept for the process
};
