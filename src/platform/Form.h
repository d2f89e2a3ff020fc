// SPDX-License-Identifier: MIT
// Windows and the application object.
#pragma once

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"

#include <functional>
#include <memory>
#include <new>
#include <string>

class TSurface;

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

class TApplication : public TComponent {
public:
    // Starts the window system; Application points here until destruction.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // A whole program run: the application object, the program's steps,
    // then the shutdown sequence. An error escaping the steps is shown in
    // the "Application Error" box and gives exit code 1; otherwise 0.
    static int Execute(int argc, char** argv, void (*program)());
    // The program's steps and the shutdown sequence; the exit code.
    int RunProgram(void (*program)());

    // Made from the executable's file name at start-up.
    std::string Title;

    // Kept for the program's code: nothing to do here.
    void Initialize() {}
    template <class T>
    void CreateForm(T*& reference);
    // Shows the main window and runs the event loop until the quit request.
    void Run();
    // The quit request: the event loop ends when it takes it.
    void Terminate();
    // The end a session or a terminal asks for (the session manager's quit,
    // SIGTERM, SIGHUP, SIGINT): the quit request, taken from wherever the
    // program is, also with a box open, which closes. Nothing is asked.
    void EndSession(int signal = 0);
    // SIGINT when it asked for the end, so that the process ends by it once
    // the shutdown sequence has run; 0 otherwise.
    int EndSignal() const { return endSignal_; }
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    TForm* MainForm() const { return mainForm_; }

    // Runs an event handler; whatever error leaves it is reported.
    void Dispatch(const TNotifyEvent& handler, TObject* sender);
    // Within a catch: reports the exception being handled.
    void HandleException();
    // The exception box. While a box is open, an error with the same text is
    // not boxed again, so an error at every tick cannot pile boxes up.
    void ShowException(const Exception& error);
    // When set, called instead of showing the box.
    std::function<void(const Exception&)> OnException;

    // The shutdown sequence: each window hidden, OnDestroy, then destroyed.
    void DestroyForms();

private:
    void FormCreated(TForm* form);
    void ShowStartupError();
    std::vector<std::string> openBoxes_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    int endSignal_ = 0;
    struct Native;
    std::unique_ptr<Native> native_;
};

extern TApplication* Application;

// The application title from an executable's file name: what follows the
// last "/", cut at the first ".", every character after the first in lower
// case (ASCII letters; other characters are kept as they are).
std::string ApplicationTitle(const std::string& exeFileName);

template <class T>
void TApplication::CreateForm(T*& reference) {
    // The reference is set before the window's constructor runs, so that it
    // is valid while the layout is applied and OnCreate runs.
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    FormCreated(form);
}
