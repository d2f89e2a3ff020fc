// SPDX-License-Identifier: MIT
#include "Forms.h"

#include "Messages.h"
#include "Surface.h"
#include "Timers.h"
#include "XPresent.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include <unistd.h>

TApplication* Application = nullptr;

namespace {

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string ExecutableFileName(char** argv) {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n > 0 && size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
    return argv != nullptr && argv[0] != nullptr ? argv[0] : "";
}

// Whatever escapes an event's handling goes to the exception box, and the
// event loop goes on.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Application != nullptr) Application->HandleException();
            return false;
        }
    }
};

// The client area: presents the surface, draws nothing of its own. On X it
// is an X window of its own into which the surface's changed boxes go
// straight through the X connection, gathered until the event loop is about
// to wait, with no repaint cycle of the toolkit in between; exposures are
// presented from the surface too. Elsewhere (Wayland, offscreen) the toolkit
// repaints it from the surface.
class ClientArea final : public QWidget {
public:
    ClientArea(QWidget* parent, TSurface& surface) : QWidget(parent), surface_(surface) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);  // growing exposes only the new part
        setAutoFillBackground(false);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) PresentDirectly();
    }

    // Changes close together are presented as one box: the window system
    // then copies one rectangle instead of a band for every piece.
    void Changed(const QRect& r) {
        for (QRect& box : boxes_) {
            const QRect both = box.united(r);
            if (Area(both) <= (Area(box) + Area(r)) * 3 / 2 + 1024) {
                box = both;
                if (!presenter_) update(box);
                return;
            }
        }
        boxes_.push_back(r);
        if (!presenter_) update(r);
    }

    // Nothing of the toolkit's paints here when the surface presents itself.
    QPaintEngine* paintEngine() const override {
        return presenter_ ? nullptr : QWidget::paintEngine();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (presenter_) {
            for (const QRect& r : event->region()) Put(r);
            presenter_->Flush();
            return;
        }
        boxes_.clear();
        QPainter painter(this);
        const QImage view(surface_.Bits(), surface_.Width(), surface_.Height(),
                          surface_.BytesPerLine(), QImage::Format_RGB32);
        for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), view, r);
    }

private:
    void PresentDirectly() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) return;
        // Scaled, the window would have more pixels than the surface.
        if (qGuiApp->devicePixelRatio() != 1.0) return;
        // The menu bar stays part of the window's own picture.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        presenter_ = TXPresenter::Create(x11->connection(), uint32_t(winId()));
        if (!presenter_) {
            setAttribute(Qt::WA_PaintOnScreen, false);
            setAttribute(Qt::WA_NoSystemBackground, false);
            return;
        }
        surface_.SetLender(presenter_->Lender());
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { PresentChanges(); });
    }

    void PresentChanges() {
        if (boxes_.empty()) return;
        for (const QRect& r : boxes_) Put(r);
        boxes_.clear();
        presenter_->Flush();
    }

    void Put(const QRect& r) {
        presenter_->Put(surface_, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }

    static qint64 Area(const QRect& r) { return qint64(r.width()) * r.height(); }
    TSurface& surface_;
    std::vector<QRect> boxes_;
    std::unique_ptr<TXPresenter> presenter_;
};

}  // namespace

// The system window of a form: menu bar on top, client area below.
class FormWindow final : public QWidget {
public:
    FormWindow(TForm& form, TSurface& surface) : form_(form), surface_(surface) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        bar_ = new QMenuBar(this);
        bar_->setNativeMenuBar(false);  // inside the window, part of its outer size
        client_ = new ClientArea(this, surface_);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ToQColor(form.Color()));
        setPalette(palette);
    }

    QMenuBar* Bar() { return bar_; }
    ClientArea* Client() { return client_; }
    bool HasMenu() const { return !bar_->actions().isEmpty(); }

    void Layout() {
        int barHeight = HasMenu() ? bar_->sizeHint().height() : 0;
        bar_->setVisible(HasMenu());
        bar_->setGeometry(0, 0, width(), barHeight);
        client_->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
        surface_.Resize(client_->width(), client_->height());
    }

    // Places the window by its outer size once the window manager has told
    // its frame, which it does only after the window is mapped.
    void PlaceOuter(int left, int top, int width, int height) {
        outer_ = QRect(left, top, width, height);
        pendingOuter_ = true;
        move(left, top);
        resize(width, height);
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }

    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        form_.Close();
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // A restored window is exposed anew: the old drawing is gone.
            if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
                surface_.Clear();
        }
        QWidget::changeEvent(event);
    }

    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show: shown_.start(); break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Expose:
            case QEvent::WindowActivate: AdjustOuter(); break;
            default: break;
        }
        return QWidget::event(event);
    }

private:
    void AdjustOuter() {
        if (!pendingOuter_ || windowHandle() == nullptr || !shown_.isValid()) return;
        if (shown_.elapsed() > 3000) {
            pendingOuter_ = false;
            return;
        }
        QMargins m = windowHandle()->frameMargins();
        if (m.isNull()) return;
        pendingOuter_ = false;
        resize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
        move(outer_.topLeft());
    }

    TForm& form_;
    TSurface& surface_;
    QMenuBar* bar_;
    ClientArea* client_;
    QRect outer_;
    bool pendingOuter_ = false;
    QElapsedTimer shown_;
};

struct TForm::Native {
    std::unique_ptr<TSurface> surface;  // outlives the window that presents it
    std::unique_ptr<FormWindow> window;
};

namespace {

void RunCommand(TForm& form, TMenuItem* item) {
    if (form.Destroying() || Application == nullptr) return;
    Application->Dispatch([item](TObject*) { item->Click(); }, item);
}

template <class Container>
void AddItems(Container* target, const std::vector<TMenuItem*>& items, TForm& form) {
    std::vector<std::string> captions;
    for (TMenuItem* item : items) captions.push_back(item->Caption);
    std::vector<int> keys = AccessKeys(captions);
    for (size_t i = 0; i < items.size(); ++i) {
        TMenuItem* item = items[i];
        QString text = Q(CaptionWithAccessKey(item->Caption, keys[i]));
        if (!item->Items().empty()) {
            QMenu* menu = target->addMenu(text);
            AddItems(menu, item->Items(), form);
        } else {
            QAction* action = target->addAction(text);
            QObject::connect(action, &QAction::triggered, [&form, item] { RunCommand(form, item); });
        }
    }
}

void StopTimers(TComponent& owner) {
    for (TComponent* c : owner.Components()) {
        if (auto* timer = dynamic_cast<TTimer*>(c)) timer->Shutdown();
        StopTimers(*c);
    }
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
    if (native_) native_->surface->SetBackground(color);
}

int32_t TForm::ClientWidth() const {
    return native_ ? native_->window->Client()->width() : width_;
}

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
    switch (WindowState) {
        case wsMaximized: w.showMaximized(); break;
        case wsMinimized: w.showMinimized(); break;
        case wsNormal: w.show(); break;
    }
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
    native->window = std::make_unique<FormWindow>(*this, *surface);
    FormWindow& w = *native->window;
    surface->OnChanged = [client = w.Client()](const TRect& r) {
        client->Changed(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    };
    w.setWindowTitle(Q(Caption));
    if (Menu != nullptr) AddItems(w.Bar(), Menu->Items->Items(), *this);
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
    StopTimers(*this);
    Application->Dispatch(OnDestroy, this);
}

struct TApplication::Native {
    std::unique_ptr<QApplication> app;
    std::string exeName;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), native_(std::make_unique<Native>()) {
    if (QApplication::instance() == nullptr)
        native_->app = std::make_unique<GuardedApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    native_->exeName = ExecutableFileName(argv);
    Title = ApplicationTitle(native_->exeName);
    QCoreApplication::setApplicationName(Q(Title));
    QIcon icon(QStringLiteral(":/MAINICON"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this) Application = nullptr;
}

int TApplication::Execute(int argc, char** argv, void (*program)()) {
    TApplication application(argc, argv);
    return application.RunProgram(program);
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
    QMessageBox box(QMessageBox::Critical, Q(Title), Q(text), QMessageBox::Ok, previous);
    box.setWindowModality(Qt::ApplicationModal);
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
    const std::string& exe = native_->exeName;
    std::string module = exe.substr(exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/') + 1);
    std::string text = Format(msg::kApplicationErrorFormat, className.c_str(), module.c_str(),
                              address, message.c_str());
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(msg::kApplicationErrorCaption), Q(text),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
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
    size_t slash = exeFileName.rfind('/');
    std::string name = slash == std::string::npos ? exeFileName : exeFileName.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] - 'A' + 'a');
    return name;
}
