// SPDX-License-Identifier: MIT
// The application object: start-up, the event loop, the session's end and
// the shutdown sequence.
#include "platform/Application.h"

#include "platform/Text.h"
#include "platform/Toolkit.h"
#include "platform/UserTexts.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include <unistd.h>

TApplication* Application = nullptr;

namespace {

// What follows the last "/" of a path.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string ExecutableFileName(char** argv) {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n > 0 && size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
    return argv != nullptr && argv[0] != nullptr ? argv[0] : "";
}

char terminatingName[256] = "veltrano";

// Memory that could not be had where nothing of ours could catch it (the
// toolkit's own code, a destructor): a line on standard error and exit
// status 1, as for every error of start-up. Any other escape is a bug,
// and aborts with its core file.
[[noreturn]] void EndOnEscape() {
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, msg::kUncaughtFormat, terminatingName, msg::kOutOfMemory);
            std::_Exit(1);
        } catch (...) {
        }
    }
    std::abort();
}

extern "C" void EndAtStart(int) { _exit(0); }

}  // namespace

void TApplication::CatchEndSignals() {
    struct sigaction action = {};
    action.sa_handler = EndAtStart;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP}) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    const std::string exeName = ExecutableFileName(argv);
    moduleName_ = FileNameOf(exeName);
    Title = ApplicationTitle(exeName);
    Toolkit().Start(
        argc, argv,
        {Title, [this] { HandleException(); }, [this](int signal) { EndSession(signal); }});
    SetEventDispatcher(
        [this](const TNotifyEvent& handler, TObject* sender) { Dispatch(handler, sender); });
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this) {
        Application = nullptr;
        SetEventDispatcher(nullptr);
    }
    Toolkit().Stop();
}

int TApplication::Execute(int argc, char** argv, void (*program)(), const char* desktopFileName) {
    const std::string name = ReadableText(FileNameOf(ExecutableFileName(argv)));
    std::snprintf(terminatingName, sizeof terminatingName, "%s", name.c_str());
    std::set_terminate(EndOnEscape);
    const std::string refusal = Toolkit().Refusal(argc, argv, name);
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    int exitCode = 0;
    int endSignal = 0;
    {
        TApplication application(argc, argv);
        // Before any window: Wayland's app id and X's window class are
        // taken from it when the window is made.
        Toolkit().SetDesktopEntry(desktopFileName);
        exitCode = application.RunProgram(program);
        endSignal = application.EndSignal();
        Toolkit().Ending(exitCode, endSignal);
    }
    // Ended by Ctrl+C, the process ends by that signal too, so that a shell
    // loop around it stops as well.
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return exitCode;
}

int TApplication::RunProgram(void (*program)()) {
    int exitCode = 0;
    try {
        program();
    } catch (...) {
        ShowStartupError();
        exitCode = 1;
    }
    DestroyForms();
    return refused_ ? 1 : exitCode;
}

void TApplication::FormCreated(TForm* form) {
    // Scaled past its screen, the main window would take memory for what no
    // one can see (gigabytes at a factor of 1000), and so would its boxes:
    // said before anything is shown, and the exit status is 1.
    if (mainForm_ == nullptr && !refused_) {
        const std::string refusal = form->ScaleRefusal(ReadableText(moduleName_));
        if (!refusal.empty()) {
            std::fprintf(stderr, "%s\n", refusal.c_str());
            refused_ = true;
        }
    }
    if (refused_) return;  // no OnCreate and no window
    if (mainForm_ == nullptr) Toolkit().RearmEndSignals();
    form->AfterConstruction();
    form->HandleNeeded();
    if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    mainForm_->Show();
    if (terminated_) return;
    running_ = true;
    Toolkit().RunLoop();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Like a posted quit message: the loop ends when it takes it. Outside
    // Run there is no loop to end, and none must end later for it.
    Toolkit().Post([] {
        if (Application != nullptr && Application->running_) Toolkit().ExitLoop();
    });
}

void TApplication::CloseForm(TForm& form) {
    if (mainForm_ == &form) {
        Terminate();
    } else {
        form.Hide();
    }
}

void TApplication::EndSession(int signal) {
    if (signal == SIGINT) endSignal_ = SIGINT;
    Terminate();
    // An open box's own loop ends too, also before the main loop runs.
    Toolkit().CloseBoxes();
}

void TApplication::ProcessMessages() { Toolkit().ProcessMessages(); }

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) {
    if (!handler) return;
    try {
        handler(sender);
    } catch (...) {
        HandleException();
    }
}

void TApplication::DestroyForms() {
    std::vector<TForm*> forms;
    for (TComponent* c : Components())
        if (auto* form = dynamic_cast<TForm*>(c)) forms.push_back(form);
    for (TForm* form : forms) {
        form->Hide();
        form->BeforeDestruction();
        delete form;
    }
    mainForm_ = nullptr;
}

std::string ApplicationTitle(const std::string& exeFileName) {
    std::string name = FileNameOf(exeFileName);
    name = name.substr(0, name.find('.'));
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] - 'A' + 'a');
    return name;
}
