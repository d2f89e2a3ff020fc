// SPDX-License-Identifier: MIT
#include "platform/Forms.h"

#include "platform/Messages.h"
#include "platform/Surface.h"
#include "platform/Timers.h"
#include "platform/toolkit/XImagePut.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

TApplication* Application = nullptr;

namespace {

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// Text from outside, for showing: every byte readable, nothing lost.
QString Shown(const std::string& bytes) { return Q(ReadableText(bytes)); }

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The window colour belongs to the client area alone; the menu bar and the
// frame keep the desktop's colours, so that its theme's text stays legible.
void SetClientColour(QWidget* client, TColor colour) {
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    client->setPalette(palette);
}

// What follows the last "/" of a path.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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

// A message box for text from outside. The text is plain text, never markup.
// It wraps, also inside a word too long for a line, and scrolls once it
// would take more than three fifths of the screen's height, so that the box
// always fits the screen with its OK button in reach. All of it can be
// selected and copied, and assistive technology reads it whole.
class MessageBox final : public QDialog {
public:
    MessageBox(const QString& caption, const QString& text, QWidget* owner) : QDialog(owner) {
        // A message box has a title and a close box, nothing to minimise or
        // maximise.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
        setWindowTitle(caption);
        setWindowModality(Qt::ApplicationModal);
        setAccessibleDescription(text);

        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("icon"));
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                            .pixmap(iconSize, iconSize));

        auto* shown = new QTextEdit(this);
        shown->setObjectName(QStringLiteral("text"));
        shown->setAcceptRichText(false);
        shown->setPlainText(text);
        shown->setReadOnly(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shown->setFrameShape(QFrame::NoFrame);
        shown->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        shown->setAccessibleName(caption);
        QPalette palette = shown->palette();  // looks like a label, not like a field
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        shown->setPalette(palette);
        FitText(*shown, text, owner);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        buttons->setCenterButtons(
            style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ok->setDefault(true);
        ok->setFocus();  // Return and Space answer at once; Tab reaches the text

        auto* row = new QHBoxLayout;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(shown, 1);
        auto* column = new QVBoxLayout(this);
        column->addLayout(row);
        column->addWidget(buttons);
        column->setSizeConstraint(QLayout::SetFixedSize);
        setTabOrder(ok, shown);
    }

private:
    // As wide as its longest line up to half the screen (at most 500 pixels,
    // as message boxes go), as tall as the wrapped text up to three fifths
    // of the screen, with a scroll bar beyond that.
    void FitText(QTextEdit& shown, const QString& text, QWidget* owner) {
        const QScreen* screen =
            owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QFontMetrics metrics(shown.font());
        int longest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        // The text edit lays its own document out at its present width, so a
        // copy tells the height at the width it is going to have.
        std::unique_ptr<QTextDocument> probe(shown.document()->clone());
        probe->setDefaultFont(shown.font());
        const int margins = int(std::ceil(2 * probe->documentMargin())) + 2;
        const int width = std::min(longest + margins, std::min(area.width() / 2, 500));
        probe->setTextWidth(width);
        int height = int(std::ceil(probe->size().height()));
        int bar = 0;
        if (height > area.height() * 3 / 5) {
            height = area.height() * 3 / 5;
            bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &shown);
            shown.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        } else {
            shown.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        shown.setFixedSize(width + bar, height);
    }
};

// Where Qt will look for a window system, tried before Qt does: Qt ends the
// process with abort (and a core file) when it finds none. The names tried
// when none can be reached, empty when one can or when the platform is not
// a display server's (offscreen, VNC and the like are Qt's business).
class DisplayProbe {
public:
    DisplayProbe(int argc, char** argv) {
        for (int i = 1; i + 1 < argc; ++i) {
            std::string arg = argv[i];
            if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
            if (arg == "-platform") platform_ = argv[i + 1], platformGiven_ = true;
            if (arg == "-display") xDisplay_ = argv[i + 1], xDisplayGiven_ = true;
        }
        if (!platformGiven_ && Env("QT_QPA_PLATFORM") != nullptr && *Env("QT_QPA_PLATFORM") != 0)
            platform_ = Env("QT_QPA_PLATFORM"), platformGiven_ = true;
        if (!xDisplayGiven_ && Env("DISPLAY") != nullptr) xDisplay_ = Env("DISPLAY");
    }

    // Empty when a display can be reached; else what was tried, for the message.
    std::string Unreachable() const {
        std::vector<std::string> servers;
        if (platformGiven_) {
            size_t from = 0;
            for (;;) {
                size_t end = platform_.find(';', from);
                std::string name = platform_.substr(from, end - from);
                name = name.substr(0, name.find(':'));
                if (name == "xcb" || name.rfind("wayland", 0) == 0)
                    servers.push_back(name == "xcb" ? "xcb" : "wayland");
                else if (!name.empty())
                    return std::string();  // not ours to judge
                if (end == std::string::npos) break;
                from = end + 1;
            }
        } else {
            if (Env("WAYLAND_DISPLAY") != nullptr || WaylandSession()) servers.push_back("wayland");
            servers.push_back("xcb");
        }
        std::vector<std::string> tried;
        for (const std::string& server : servers) {
            const std::string name = server == "xcb" ? xDisplay_ : WaylandName();
            if (name.empty()) continue;
            if (server == "xcb" ? XReachable(name) : WaylandReachable(name)) return std::string();
            tried.push_back(Format(msg::kDisplayNameFormat, ReadableText(name).c_str()));
        }
        if (tried.empty()) return msg::kNoDisplaySet;
        std::string names = tried[0];
        for (size_t i = 1; i < tried.size(); ++i) names += msg::kDisplayNamesJoin + tried[i];
        return names;
    }

private:
    static const char* Env(const char* name) { return std::getenv(name); }

    static bool WaylandSession() {
        const char* session = Env("XDG_SESSION_TYPE");
        return session != nullptr && std::strcmp(session, "wayland") == 0;
    }

    // The Wayland library's own default when none is named.
    static std::string WaylandName() {
        const char* name = Env("WAYLAND_DISPLAY");
        return name != nullptr ? name : "wayland-0";
    }

    static bool XReachable(const std::string& name) {
        xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
        const bool reached = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return reached;
    }

    // A Wayland display is a socket, by its path or by its name in the
    // user's runtime folder.
    static bool WaylandReachable(const std::string& name) {
        std::string path = name;
        if (name[0] != '/') {
            const char* runtime = Env("XDG_RUNTIME_DIR");
            if (runtime == nullptr || *runtime == 0) return false;
            path = std::string(runtime) + "/" + name;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool reached =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return reached;
    }

    std::string platform_, xDisplay_;
    bool platformGiven_ = false, xDisplayGiven_ = false;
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
        SetClientColour(client_, form.Color());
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

    // F10 moves the keyboard into the menu bar, as a lone Alt does, and
    // out again. QMenuBar opens its keyboard mode to a lone Alt only, so F10
    // takes that way: what follows (the first item lit, Down opening it,
    // Escape leaving) is then the menu bar's own, in every style.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::NoModifier || !HasMenu()) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A modifier key's own event carries the state before it, as X gives it.
        QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &altDown);
        QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &altUp);
    }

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
    if (native_) {
        native_->surface->SetBackground(color);
        SetClientColour(native_->window->Client(), color);
    }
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
    const std::string unreachable = DisplayProbe(argc, argv).Unreachable();
    if (!unreachable.empty()) {
        const std::string exe = ExecutableFileName(argv);
        const std::string name = ReadableText(FileNameOf(exe));
        const std::string line = Format(msg::kNoDisplayFormat, name.c_str(), unreachable.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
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
