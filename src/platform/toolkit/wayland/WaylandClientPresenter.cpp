// SPDX-License-Identifier: MIT
// The client area as a subsurface of its window's on Wayland.
#include "platform/toolkit/wayland/WaylandClientPresenter.h"

#include "platform/Surface.h"
#include "platform/toolkit/wayland/WaylandPresenter.h"

// The window's wl_surface has no public form in any Qt (QtWaylandClient's
// window interface is private): the platform's native interface gives it.
#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <climits>

TWaylandClientPresenter::TWaylandClientPresenter(QWidget& client, TSurface& surface)
    : client_(client), surface_(surface) {}

TWaylandClientPresenter::~TWaylandClientPresenter() = default;

void TWaylandClientPresenter::Painting() {
    // Scaled since (another output's scale, or the output's changed), the
    // compositor would stretch the subsurface's pixels, blurred: the
    // toolkit's painting from now on, which the toolkit repaints whole at
    // the new scale.
    if (presenter_ && client_.devicePixelRatioF() != 1.0) {
        presenter_.reset();
        untried_ = false;
        client_.update();
    }
    if (untried_ && !presenter_) Start();
}

// Once the window has its surface, at its first paint: the subsurface is
// placed by the window's commit that follows the paint.
void TWaylandClientPresenter::Start() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* top = client_.window()->windowHandle();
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
    presenter_ = TWaylandPresenter::Create(display, compositor,
                                           native->nativeResourceForWindow("surface", top));
    if (!presenter_) {
        untried_ = false;  // the toolkit's path from now on
        return;
    }
    placed_ = QPoint(INT_MIN, INT_MIN);
    Moved();
    surface_.Changes().Clear();
    presenter_->Put(surface_, {0, 0, surface_.Width(), surface_.Height()});
}

// Where the client area is in the window's surface, which holds the
// window's decorations too where the toolkit draws them.
void TWaylandClientPresenter::Moved() {
    QWindow* top = client_.window()->windowHandle();
    if (!presenter_ || top == nullptr) return;
    const QMargins m = top->frameMargins();
    const QPoint at = client_.mapTo(client_.window(), QPoint(0, 0)) + QPoint(m.left(), m.top());
    if (at == placed_) return;
    placed_ = at;
    presenter_->Place(at.x(), at.y());
}

void TWaylandClientPresenter::Resized(int width, int height) {
    Moved();
    // The compositor keeps showing the old buffer until one of the new size
    // comes, also where nothing else changes.
    if (presenter_) surface_.Changes().Add({0, 0, width, height});
}

// The window's surface goes with the window: so does the subsurface.
void TWaylandClientPresenter::Hidden() { presenter_.reset(); }

bool TWaylandClientPresenter::Pending() const { return presenter_ && presenter_->Pending(); }

void TWaylandClientPresenter::Put(const TRect& box) { presenter_->Put(surface_, box); }

void TWaylandClientPresenter::Flush() { presenter_->Flush(); }
