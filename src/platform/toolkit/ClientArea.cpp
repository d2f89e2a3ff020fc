// SPDX-License-Identifier: MIT
// The client area's presentation: its driver's presenter, or the toolkit's
// repaint.
#include "platform/toolkit/ClientArea.h"

#include "platform/Surface.h"
#include "platform/toolkit/ClientPresenter.h"
#include "platform/toolkit/GuardedApplication.h"
#include "platform/toolkit/WindowDriver.h"

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace {
// TRect's right and bottom edges lie just outside the box, so {10, 20, 30, 50} becomes a QRect at
// 10, 20 of size 20 x 30.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
}  // namespace

TClientArea::TClientArea(QWidget* parent, TSurface& surface, TWindowDriver& driver)
    : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);  // growing exposes only the new part
    setAutoFillBackground(false);
    // The callback captures this, so the destructor has to take it back before the surface, which
    // lives on, can call it again.
    surface_.GatherChanges([this](const TRect& box) {
        if (!Direct()) update(ToQRect(box));
    });
    presenter_ = driver.Presenter(*this, surface_);
    // A presenter that is not direct yet gets its loop watch from the first paintEvent that finds
    // it direct.
    if (Direct()) WatchLoop();
}

// The surface outlives the window: nobody is to repaint for it any more.
TClientArea::~TClientArea() { surface_.GatherChanges(nullptr); }

bool TClientArea::Direct() const { return presenter_ && presenter_->Direct(); }

QPaintEngine* TClientArea::paintEngine() const {
    return presenter_ && presenter_->PaintsOnScreen() ? nullptr : QWidget::paintEngine();
}

void TClientArea::paintEvent(QPaintEvent* event) {
    if (presenter_) presenter_->Painting();
    if (Direct()) {
        WatchLoop();
        // QRect::right() is the last column inside, hence the + 1: left 10 and width 20 give
        // right() 29, and the box ends at 30.
        for (const QRect& r : event->region())
            presenter_->Put({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        Flush();
        return;
    }
    // The surface's callback asks update() for changes while the area is not direct; boxes left
    // here would be put again once it is.
    surface_.Changes().Clear();
    QPainter painter(this);
    // QImage wraps the surface's memory without copying it, so the view must not outlive this call
    // or a resize of the surface.
    const QImage view(surface_.Bits(), surface_.Width(), surface_.Height(), surface_.BytesPerLine(),
                      QImage::Format_RGB32);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), view, r);
}

void TClientArea::moveEvent(QMoveEvent*) {
    if (presenter_) presenter_->Moved();
}

void TClientArea::resizeEvent(QResizeEvent* event) {
    if (presenter_) presenter_->Resized(event->size().width(), event->size().height());
}

void TClientArea::hideEvent(QHideEvent*) {
    if (presenter_) presenter_->Hidden();
}

void TClientArea::WatchLoop() {
    // One connection is enough: a second would run PresentChanges twice before each wait.
    if (watching_) return;
    watching_ = true;
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { TGuardedApplication::Guard([this] { PresentChanges(); }); });
}

void TClientArea::PresentChanges() {
    TChangedBoxes& changes = surface_.Changes();
    if (changes.Empty() && !(presenter_ && presenter_->Pending())) return;
    // Boxes stay gathered here, for paintEvent to clear.
    if (!Direct()) return;
    for (const TRect& box : changes.Boxes()) presenter_->Put(box);
    changes.Clear();
    Flush();
}

// No null check: both callers have seen Direct() return true, which needs a presenter.
void TClientArea::Flush() { presenter_->Flush(); }
