// SPDX-License-Identifier: MIT
// The application object: the program's run, its event loop and its end.
#pragma once

#include "platform/Classes.h"
#include "platform/Exceptions.h"
#include "platform/Form.h"

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class TApplication : public TComponent, public TFormHost {
public:
    // Starts the window system; Application points here until destruction.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // A whole program run: the application object, the program's steps,
    // then the shutdown sequence. An error escaping the steps is shown in
    // the "Application Error" box and gives exit code 1; otherwise 0.
    // `desktopFileName` names the program's desktop entry (without
    // ".desktop"), by which a desktop finds its launcher and icon.
    static int Execute(int argc, char** argv, void (*program)(), const char* desktopFileName);
    // From the first line of main, until the toolkit takes them: SIGTERM
    // and SIGHUP end the process at once with 0 (there is nothing yet to
    // close), not by their default action; one inherited ignored stays so.
    static void CatchEndSignals();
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
    void Dispatch(const TNotifyEvent& handler, TObject* sender) override;
    // Within a catch: reports the exception being handled.
    void HandleException();
    // The exception box. While a box is open, an error with the same text is
    // not boxed again, so an error at every tick cannot pile boxes up.
    void ShowException(const Exception& error) override;
    // A form's Close: for the main window the quit request, else hidden.
    void CloseForm(TForm& form) override;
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
    bool refused_ = false;  // the main window cannot be shown at all
    int endSignal_ = 0;
    // The executable's file name, for the start-up failure box.
    std::string moduleName_;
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
