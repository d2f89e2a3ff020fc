// SPDX-License-Identifier: MIT
#include "platform/Form.h"

#include "platform/UserTexts.h"
#include "platform/Surface.h"
#include "platform/toolkit/ClientArea.h"
#include "platform/toolkit/DisplayProbe.h"
#include "platform/toolkit/EndSignals.h"
#include "platform/toolkit/FormWindow.h"
#include "platform/toolkit/GuardedApplication.h"
#include "platform/toolkit/MessageBox.h"
#include "platform/toolkit/QtText.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>

#include <algorithm>
#include <csignal>
#include <cstdio>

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

}  // namespace

struct TForm::Native {
    std::unique_ptr<TSurface> surface;  // outlives the window that presents it
    std::unique_ptr<FormWindow> window;
};

namespace {

void RunCommand(TForm& form, TMenuItem* item) {
    if (form.Destroying() || Application == nullptr) return;
    Application->Dispatch([item](TObject*) { item->Click(); }, item);
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner), canvas_(this) { SetColor(color_); }

TForm::~TForm() { native_.reset(); }

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left, top_ = top, width_ = width, height_ = height;
    if (native_) native_->window->PlaceOuter(left, top, width, height);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    canvas_.Brush.Color = color;
    if (native_) {
        native_->surface->SetBackground(color);
        native_->window->SetClientColour(color);
    }
}

int32_t TForm::ClientWidth() const { return native_ ? native_->window->Client()->width() : width_; }

int32_t TForm::ClientHeight() const {
    return native_ ? native_->window->Client()->height() : height_;
}

void TForm::SetClientWidth(int32_t width) {
    if (!native_) return;
    FormWindow& w = *native_->window;
    w.resize(std::max(0, width + w.width() - w.Client()->width()), w.height());
}

void TForm::SetClientHeight(int32_t height) {
    if (!native_) return;
    FormWindow& w = *native_->window;
    w.resize(w.width(), std::max(0, height + w.height() - w.Client()->height()));
}

void TForm::Close() {
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

void TForm::Show() {
    HandleNeeded();
    FormWindow& w = *native_->window;
    w.ShowPlaced([&] {
        switch (WindowState) {
            case wsMaximized: w.showMaximized(); break;
            case wsMinimized: w.showMinimized(); break;
            case wsNormal: w.show(); break;
        }
    });
    w.raise();
    w.activateWindow();
}

void TForm::Hide() {
    if (native_) native_->window->hide();
}

bool TForm::Visible() const { return native_ && native_->window->isVisible(); }

void TForm::HandleNeeded() {
    if (native_) return;
    auto native = std::make_unique<Native>();
    native->surface = std::make_unique<TSurface>(0, 0, color_);
    TSurface* surface = native->surface.get();
    native->window = std::make_unique<FormWindow>(*surface, color_);
    FormWindow& w = *native->window;
    surface->OnChanged = [client = w.Client()](const TRect& r) {
        client->Changed(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    };
    w.setWindowTitle(Q(Caption));
    w.OnClose = [this] { Close(); };
    w.OnShortOfMemory = [] {
        if (Application != nullptr)
            Application->ShowException(EOutOfResources(msg::kOutOfResources));
    };
    if (Menu != nullptr)
        w.AddMenu(Menu->Items->Items(), [this](TMenuItem* item) { RunCommand(*this, item); });
    native_ = std::move(native);
    w.PlaceOuter(left_, top_, width_, height_);
    w.Layout();
}

void TForm::DestroyHandle() { native_.reset(); }

TSurface* TForm::ClientSurface() { return native_ ? native_->surface.get() : nullptr; }

void TForm::AfterConstruction() {
    for (TComponent* c : Components()) c->Loaded();
    Application->Dispatch(OnCreate, this);
}

void TForm::BeforeDestruction() {
    if (destroying_) return;
    destroying_ = true;
    Shutdown();
    Application->Dispatch(OnDestroy, this);
}

struct TApplication::Native {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TEndSignals> endSignals;
    std::string exeName;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), native_(std::make_unique<Native>()) {
    if (QApplication::instance() == nullptr) {
        GuardedApplication::RasterOnly();
        native_->app = std::make_unique<GuardedApplication>(argc, argv);
    }
    GuardedApplication::SetErrorHandler([this] { HandleException(); });
    GuardedApplication::SetQuitHandler([this] { EndSession(); });
    SetEventDispatcher(
        [this](const TNotifyEvent& handler, TObject* sender) { Dispatch(handler, sender); });
    QApplication::setQuitOnLastWindowClosed(false);
    native_->exeName = ExecutableFileName(argv);
    Title = ApplicationTitle(native_->exeName);
    QCoreApplication::setApplicationName(Q(Title));
    QIcon icon(QStringLiteral(":/MAINICON"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    // Nothing to save and nothing to ask when the session ends: the
    // program does not object, and ends when the session says so.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager&) {});
    native_->endSignals = std::make_unique<TEndSignals>([this](int signal) { EndSession(signal); });
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    native_->endSignals.reset();
    if (Application == this) {
        Application = nullptr;
        GuardedApplication::SetErrorHandler(nullptr);
        GuardedApplication::SetQuitHandler(nullptr);
        SetEventDispatcher(nullptr);
    }
}

int TApplication::Execute(int argc, char** argv, void (*program)()) {
    const std::string unreachable = DisplayProbe(argc, argv).Unreachable();
    if (!unreachable.empty()) {
        const std::string exe = ExecutableFileName(argv);
        const std::string name = ReadableText(FileNameOf(exe));
        const std::string line = Format(msg::kNoDisplayFormat, name.c_str(), unreachable.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    int exitCode = 0;
    int endSignal = 0;
    {
        TApplication application(argc, argv);
        exitCode = application.RunProgram(program);
        endSignal = application.EndSignal();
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
    return exitCode;
}

void TApplication::FormCreated(TForm* form) {
    form->AfterConstruction();
    form->HandleNeeded();
    if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    mainForm_->Show();
    if (terminated_) return;
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Like a posted quit message: the loop ends when it takes it. Outside
    // Run there is no loop to end, and none must end later for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (Application != nullptr && Application->running_) QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void TApplication::EndSession(int signal) {
    if (signal == SIGINT) endSignal_ = SIGINT;
    Terminate();
    // An open box's own loop ends too, also before the main loop runs.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<MessageBox*>(w); box != nullptr && box->isVisible())
            box->reject();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) {
    if (!handler) return;
    try {
        handler(sender);
    } catch (...) {
        HandleException();
    }
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::bad_alloc&) {
        ShowException(EOutOfMemory(msg::kOutOfMemory));
    } catch (const std::exception& e) {
        ShowException(Exception(e.what()));
    } catch (...) {
        ShowException(Exception(""));
    }
}

void TApplication::ShowException(const Exception& error) {
    if (OnException) {
        OnException(error);
        return;
    }
    const std::string text = BoxText(error.Message());
    if (std::find(openBoxes_.begin(), openBoxes_.end(), text) != openBoxes_.end()) return;
    openBoxes_.push_back(text);
    QPointer<QWidget> previous = QApplication::activeWindow();
    MessageBox box(Shown(Title), Shown(text), previous);
    box.exec();
    openBoxes_.erase(std::find(openBoxes_.begin(), openBoxes_.end(), text));
    if (previous) previous->activateWindow();
}

void TApplication::ShowStartupError() {
    std::string className = "Exception", message;
    const void* address = nullptr;
    try {
        throw;
    } catch (const Exception& e) {
        className = e.ClassName(), message = e.Message(), address = e.Address();
    } catch (const std::bad_alloc&) {
        className = "EOutOfMemory", message = msg::kOutOfMemory;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (message.empty() || message.back() != '.') message += ".";
    const std::string module = FileNameOf(native_->exeName);
    std::string text = Format(msg::kApplicationErrorFormat, className.c_str(), module.c_str(),
                              address, message.c_str());
    MessageBox box(Q(msg::kApplicationErrorCaption), Shown(text), nullptr);
    box.exec();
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
