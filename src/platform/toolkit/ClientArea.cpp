// SPDX-License-Identifier: MIT
#include "platform/toolkit/ClientArea.h"

#include "platform/Surface.h"
#include "platform/toolkit/XImagePut.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace {
qint64 Area(const QRect& r) { return qint64(r.width()) * r.height(); }
}  // namespace

ClientArea::ClientArea(QWidget* parent, TSurface& surface) : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);  // growing exposes only the new part
    setAutoFillBackground(false);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) PresentDirectly();
}

ClientArea::~ClientArea() = default;

void ClientArea::Changed(const QRect& r) {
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

QPaintEngine* ClientArea::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void ClientArea::paintEvent(QPaintEvent* event) {
    if (presenter_) {
        for (const QRect& r : event->region()) Put(r);
        presenter_->Flush();
        return;
    }
    boxes_.clear();
    QPainter painter(this);
    const QImage view(surface_.Bits(), surface_.Width(), surface_.Height(), surface_.BytesPerLine(),
                      QImage::Format_RGB32);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), view, r);
}

void ClientArea::PresentDirectly() {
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
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { PresentChanges(); });
}

void ClientArea::PresentChanges() {
    if (boxes_.empty()) return;
    for (const QRect& r : boxes_) Put(r);
    boxes_.clear();
    presenter_->Flush();
}

void ClientArea::Put(const QRect& r) {
    presenter_->Put(surface_, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}
