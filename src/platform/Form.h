// SPDX-License-Identifier: MIT
// The form: a top-level window with its menu, canvas and client area.
#pragma once

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"

#include <memory>
#include <string>

class TForm;
class TSurface;

// What a form asks of the application object that owns it: called up
// through this, so that the form includes nothing above it.
class TFormHost {
public:
    // Runs an event handler; whatever error leaves it is reported.
    virtual void Dispatch(const TNotifyEvent& handler, TObject* sender) = 0;
    // The form's Close: for the main window the quit request, no question
    // asked; any other is hidden.
    virtual void CloseForm(TForm& form) = 0;
    // The exception box.
    virtual void ShowException(const Exception& error) = 0;

protected:
    ~TFormHost() = default;
};

enum TBorderStyle { bsSizeable };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption;
    // Kept for the program's code; every form's window is sizeable, with
    // system menu, minimise and maximise boxes, and nothing reads this.
    TBorderStyle BorderStyle = bsSizeable;
    TWindowState WindowState = wsNormal;
    TMainMenu* Menu = nullptr;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

    // Outer place and size: frame, caption bar and menu bar included.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // The client area's background; the canvas brush follows it.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The canvas of the client area: the same object for the form's whole
    // life, drawing on whichever surface the current system window has.
    TCanvas* Canvas() { return &canvas_; }

    // Width of the client area now; while minimised, the restored window's.
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    void SetClientWidth(int32_t width);
    void SetClientHeight(int32_t height);

    // For the main window, the quit request; no question asked.
    void Close();
    void Show();
    void Hide();
    bool Visible() const;
    // Empty when the window, its outer size scaled by the toolkit's factor
    // (QT_SCALE_FACTOR), fits the screen, or nothing scales it; else the line
    // that says why it cannot be shown, after `program`.
    std::string ScaleRefusal(const std::string& program) const;

    // The system window, made hidden with its menu bar.
    bool HandleAllocated() const { return native_ != nullptr; }
    void HandleNeeded();
    void DestroyHandle();

    // The client area's image; null while there is no system window.
    TSurface* ClientSurface() override;

    // Applies what the layout left pending (components' Loaded), then runs
    // OnCreate. Called once by the application object.
    void AfterConstruction();
    // Stops every tick and command, then runs OnDestroy. Called once.
    void BeforeDestruction();
    bool Destroying() const { return destroying_; }

private:
    struct Native;
    friend struct Native;
    std::unique_ptr<Native> native_;
    TControlCanvas canvas_;
    TColor color_ = 0xF0F0F0;
    int32_t left_ = 0, top_ = 0, width_ = 320, height_ = 240;
    bool destroying_ = false;
};
