// SPDX-License-Identifier: MIT
// The client area's presentation: X, Wayland, or the toolkit's repaint.
#include "platform/toolkit/ClientArea.h"

#include "platform/Surface.h"
#include "platform/toolkit/GuardedApplication.h"
#include "platform/toolkit/wayland/WaylandPresenter.h"
#include "platform/toolkit/x/XImagePutter.h"

// The window's wl_surface has no public form in any Qt (QtWaylandClient's
// window interface is private): the platform's native interface gives it.
#include <qpa/qplatformnativeinterface.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <climits>

namespace {
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
}  // namespace

TClientArea::TClientArea(QWidget* parent, TSurface& surface) : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);  // growing exposes only the new part
    setAutoFillBackground(false);
    const QString platform = QGuiApplication::platformName();
    surface_.GatherChanges([this](const TRect& box) {
        if (!Direct()) update(ToQRect(box));
    });
    if (platform == QLatin1String("xcb")) PresentDirectly();
    // Scaled, the window would have more pixels than the surface.
    wayland_ = platform.startsWith(QLatin1String("wayland")) && qGuiApp->devicePixelRatio() == 1.0;
}

// The surface outlives the window: nobody is to repaint for it any more.
TClientArea::~TClientArea() { surface_.GatherChanges(nullptr); }

QPaintEngine* TClientArea::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void TClientArea::paintEvent(QPaintEvent* event) {
    if (wayland_ && !wlPresenter_) PresentOnWayland();
    if (Direct()) {
        for (const QRect& r : event->region())
            Put({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        Flush();
        return;
    }
    surface_.Changes().Clear();
    QPainter painter(this);
    const QImage view(surface_.Bits(), surface_.Width(), surface_.Height(), surface_.BytesPerLine(),
                      QImage::Format_RGB32);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), view, r);
}

void TClientArea::PresentDirectly() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    // Scaled, the window would have more pixels than the surface.
    if (qGuiApp->devicePixelRatio() != 1.0) return;
    // The menu bar stays part of the window's own picture.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    presenter_ = TXImagePutter::Create(x11->connection(), uint32_t(winId()));
    if (!presenter_) {
        setAttribute(Qt::WA_PaintOnScreen, false);
        setAttribute(Qt::WA_NoSystemBackground, false);
        return;
    }
    surface_.SetLender(presenter_->Lender());
    WatchLoop();
}

// Once the window has its surface, at its first paint: the subsurface is
// placed by the window's commit that follows the paint.
void TClientArea::PresentOnWayland() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* top = window()->windowHandle();
    if (native == nullptr || top == nullptr) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    if (wayland == nullptr) return;
    void* display = wayland->display();
    void* compositor = wayland->compositor();
#else
    // Qt 6.4 has no public Wayland application interface.
    void* display = native->nativeResourceForIntegration("wl_display");
    void* compositor = native->nativeResourceForIntegration("compositor");
#endif
    wlPresenter_ = TWaylandPresenter::Create(display, compositor,
                                             native->nativeResourceForWindow("surface", top));
    if (!wlPresenter_) {
        wayland_ = false;  // the toolkit's path from now on
        return;
    }
    placed_ = QPoint(INT_MIN, INT_MIN);
    Place();
    surface_.Changes().Clear();
    wlPresenter_->Put(surface_, {0, 0, surface_.Width(), surface_.Height()});
    WatchLoop();
}

// Where the client area is in the window's surface, which holds the
// window's decorations too where the toolkit draws them.
void TClientArea::Place() {
    if (!wlPresenter_ || window()->windowHandle() == nullptr) return;
    const QMargins m = window()->windowHandle()->frameMargins();
    const QPoint at = mapTo(window(), QPoint(0, 0)) + QPoint(m.left(), m.top());
    if (at == placed_) return;
    placed_ = at;
    wlPresenter_->Place(at.x(), at.y());
}

void TClientArea::moveEvent(QMoveEvent*) { Place(); }

void TClientArea::resizeEvent(QResizeEvent* event) {
    Place();
    // The compositor keeps showing the old buffer until one of the new size
    // comes, also where nothing else changes.
    if (wlPresenter_) surface_.Changes().Add({0, 0, event->size().width(), event->size().height()});
}

// The window's surface goes with the window: so does the subsurface.
void TClientArea::hideEvent(QHideEvent*) { wlPresenter_.reset(); }

void TClientArea::WatchLoop() {
    if (watching_) return;
    watching_ = true;
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { TGuardedApplication::Guard([this] { PresentChanges(); }); });
}

void TClientArea::PresentChanges() {
    TChangedBoxes& changes = surface_.Changes();
    if (changes.Empty() && !(wlPresenter_ && wlPresenter_->Pending())) return;
    if (!Direct()) return;
    for (const TRect& box : changes.Boxes()) Put(box);
    changes.Clear();
    Flush();
}

void TClientArea::Put(const TRect& box) {
    if (presenter_) presenter_->Put(surface_, box);
    if (wlPresenter_) wlPresenter_->Put(surface_, box);
}

void TClientArea::Flush() {
    if (presenter_) presenter_->Flush();
    if (wlPresenter_) wlPresenter_->Flush();
}
