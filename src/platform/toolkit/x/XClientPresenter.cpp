// SPDX-License-Identifier: MIT
// The client area's own X window, fed by TXImagePutter.
#include "platform/toolkit/x/XClientPresenter.h"

#include "platform/Surface.h"
#include "platform/toolkit/x/XImagePutter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

std::unique_ptr<TXClientPresenter> TXClientPresenter::Make(QWidget& client, TSurface& surface,
                                                           void* connection) {
    // Scaled, the window would have more pixels than the surface.
    if (qGuiApp->devicePixelRatio() != 1.0) return nullptr;
    // The menu bar stays part of the window's own picture.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    client.setAttribute(Qt::WA_NativeWindow);
    client.setAttribute(Qt::WA_PaintOnScreen);
    client.setAttribute(Qt::WA_NoSystemBackground);
    std::unique_ptr<TXImagePutter> putter =
        TXImagePutter::Create(connection, uint32_t(client.winId()));
    if (!putter) {
        client.setAttribute(Qt::WA_PaintOnScreen, false);
        client.setAttribute(Qt::WA_NoSystemBackground, false);
        return nullptr;
    }
    surface.SetLender(putter->Lender());
    return std::make_unique<TXClientPresenter>(surface, std::move(putter));
}

TXClientPresenter::TXClientPresenter(TSurface& surface, std::unique_ptr<TXImagePutter> putter)
    : surface_(surface), putter_(std::move(putter)) {}

TXClientPresenter::~TXClientPresenter() = default;

void TXClientPresenter::Put(const TRect& box) { putter_->Put(surface_, box); }

void TXClientPresenter::Flush() { putter_->Flush(); }
