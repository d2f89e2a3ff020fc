// SPDX-License-Identifier: MIT
// The Qt toolkit: the application's start, loop, session end and boxes,
// and the choice of this toolkit for whoever links it.
#include "platform/toolkit/QtToolkit.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/DisplayProbe.h"
#include "platform/toolkit/DisplayServer.h"
#include "platform/toolkit/EndSignals.h"
#include "platform/toolkit/FormWindow.h"
#include "platform/toolkit/GuardedApplication.h"
#include "platform/toolkit/MessageBox.h"
#include "platform/toolkit/QtText.h"
#include "platform/toolkit/QtWindow.h"
#include "platform/toolkit/Rasteriser.h"
#include "platform/toolkit/StartAhead.h"
#include "platform/toolkit/StartRoom.h"
#include "platform/toolkit/SystemTimers.h"
#include "platform/toolkit/ToolkitMessages.h"
#include "platform/toolkit/WindowIcon.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

std::unique_ptr<TToolkit> MakeToolkit() { return std::make_unique<TQtToolkit>(); }

TQtToolkit::TQtToolkit() = default;
TQtToolkit::~TQtToolkit() = default;

std::string TQtToolkit::Unreachable(int argc, char** argv) {
    probe_ = std::make_unique<TDisplayProbe>(argc, argv);
    std::string unreachable = probe_->Unreachable();
    if (!unreachable.empty()) {
        probe_.reset();
        return unreachable;
    }
    // The toolkit opens the display the probe reached.
    if (!probe_->Platform().empty()) setenv("QT_QPA_PLATFORM", probe_->Platform().c_str(), 1);
    TGuardedApplication::SetXDisplayName(probe_->XDisplay());
    return {};
}

// The probe's refusals first (no display, a screen the server lacks, a
// platform no plugin has, a scale factor that cannot work), then the room
// the toolkit takes to start under an address-space limit.
std::string TQtToolkit::Refusal(int argc, char** argv, const std::string& program) {
    // Before the probe's thread, whose stack stays mapped in the C
    // library's cache once it is done.
    TStartRoom::Spare();
    TDisplayProbe probe(argc, argv);
    std::string refusal = probe.Refusal(program);
    if (!refusal.empty()) return refusal;
    if (!probe.Note().empty())
        std::fprintf(stderr, msg::kNoteFormat, program.c_str(), probe.Note().c_str());
    if (!TStartRoom::Enough())
        return Format(msg::kNoRoomToStartFormat, program.c_str(), int(TStartRoom::kMiB));
    // The toolkit opens the display the probe reached.
    if (!probe.Platform().empty()) setenv("QT_QPA_PLATFORM", probe.Platform().c_str(), 1);
    TGuardedApplication::SetXDisplayName(probe.XDisplay());
    return {};
}

// The scale's refusal, then the room for a window grown to its screen's
// size under an address-space limit: a start is one that works.
std::string TQtToolkit::ScaleRefusal(const std::string& program, const TRect& outer) {
    const QRect rect(outer.Left, outer.Top, outer.Right - outer.Left, outer.Bottom - outer.Top);
    std::string refusal = TFormWindow::ScaleRefusal(program, rect);
    if (!refusal.empty()) return refusal;
    const QScreen* on = QGuiApplication::screenAt(rect.topLeft());
    if (on == nullptr) on = QGuiApplication::primaryScreen();
    if (on == nullptr) return {};
    const QSize screen = on->geometry().size() * on->devicePixelRatio();  // device pixels
    const int mib = TStartRoom::ForScreen(screen.width(), screen.height());
    if (mib == 0) return {};
    return Format(msg::kNoRoomForScreenFormat, program.c_str(), mib, screen.width(),
                  screen.height());
}

void TQtToolkit::RearmEndSignals() {
    if (endSignals_) endSignals_->Rearm();
}

void TQtToolkit::Start(int& argc, char** argv, TApplicationHooks hooks) {
    if (QApplication::instance() == nullptr) {
        TToolkitMessages::Install(hooks.title);
        TGuardedApplication::RasterOnly();
        TGuardedApplication::NoBusOfItsOwn();
        app_ = std::make_unique<TGuardedApplication>(argc, argv);
        TStartRoom::SparePool();
        // The platform the probe told the toolkit, or the toolkit's own
        // choice, is now known: each window's driver follows it.
        TDisplayServer::Choose();
        ahead_ = std::make_unique<TStartAhead>();
    }
    probe_.reset();
    TGuardedApplication::SetErrorHandler(hooks.onError);
    TGuardedApplication::SetQuitHandler([onEnd = hooks.onEnd] { onEnd(0); });
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(Q(hooks.title));
    const QIcon icon = WindowIconFromBitmap(QStringLiteral(":/MAINICON"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    // Nothing to save and nothing to ask when the session ends: the
    // program does not object, and ends when the session says so.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager&) {});
    endSignals_ = std::make_unique<TEndSignals>(hooks.onEnd);
}

void TQtToolkit::Stop() {
    ahead_.reset();
    endSignals_.reset();
    TGuardedApplication::SetErrorHandler(nullptr);
    TGuardedApplication::SetQuitHandler(nullptr);
    app_.reset();
    TDisplayServer::Forget();
    TEndSignals::Ended();
}

void TQtToolkit::Ending(int status, int signal) { TEndSignals::BoundTheEnd(status, signal); }

void TQtToolkit::SetDesktopEntry(const std::string& name) {
    QGuiApplication::setDesktopFileName(Q(name));
}

void TQtToolkit::RunLoop() { QApplication::exec(); }

void TQtToolkit::ExitLoop() { QCoreApplication::exit(0); }

void TQtToolkit::Post(std::function<void()> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

void TQtToolkit::ProcessMessages() { QCoreApplication::processEvents(); }

void TQtToolkit::ShowBox(const std::string& caption, const std::string& text, bool owned) {
    QPointer<QWidget> previous = owned ? QApplication::activeWindow() : nullptr;
    TMessageBox box(Q(caption), Q(text), previous);
    box.exec();
    if (previous) previous->activateWindow();
}

void TQtToolkit::CloseBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<TMessageBox*>(w); box != nullptr && box->isVisible())
            box->reject();
}

TTimerSource& TQtToolkit::Timers() {
    if (timers_ == nullptr) timers_ = new TSystemTimers;  // lives as long as the process
    return *timers_;
}

std::unique_ptr<TNativeWindow> TQtToolkit::CreateWindow(TSurface& surface, TWindowSetup setup) {
    return std::make_unique<TQtWindow>(surface, std::move(setup));
}

TToolkit::EllipseSpans TQtToolkit::Ellipse(const TRect& bounds, int32_t penWidth,
                                           const TRect& clip) {
    return rasteriser::Ellipse(bounds, penWidth, clip);
}

TSpans TQtToolkit::Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip) {
    return rasteriser::Line(from, to, penWidth, clip);
}
