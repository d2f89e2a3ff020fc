// SPDX-License-Identifier: MIT
#include "platform/toolkit/wayland/WaylandWindowMenu.h"

#include "platform/UserTexts.h"

#include <qpa/qplatformnativeinterface.h>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

TWaylandWindowMenu::TWaylandWindowMenu(QWidget* window, bool minMax)
    : window_(window), minMax_(minMax) {}

TWaylandWindowMenu::Choice TWaylandWindowMenu::Decide(const TWaylandOffer& offer) {
    Choice choice;
    if (offer.told.has_value()) {
        // The compositor's word: its menu where it has one, never both.
        choice.ask = offer.seat && offer.told->windowMenu;
        choice.own = !choice.ask;
        choice.minimise = offer.told->minimise;
        choice.maximise = offer.told->maximise;
        return choice;
    }
    // Asked even where the menu is the program's own: a compositor that
    // does draw one, unrecognised, shows its own beside it rather than none.
    choice.ask = offer.seat;
    choice.own = !(offer.seat && offer.namedMenu);
    choice.minimise = choice.maximise = true;
    return choice;
}

void TWaylandWindowMenu::Show(const QPoint& at) { Show(at, TWaylandCompositor::Toolkits()); }

void TWaylandWindowMenu::Show(const QPoint& at, const TWaylandOffer& offer) {
    const Choice choice = Decide(offer);
    const bool asked = choice.ask && AskCompositor(at);
    // A request that could not be sent shows no menu: ours instead.
    if (choice.own || (choice.ask && !asked)) ShowOwn(at, choice);
}

bool TWaylandWindowMenu::AskCompositor(const QPoint& at) {
    QWindow* handle = window_->windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (handle == nullptr || native == nullptr) return false;
    // The toolkit's "wl_seat" and "serial" take its input device as there,
    // which is why the offer's seat is looked at first.
    auto* toplevel =
        static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", handle));
    auto* seat = static_cast<wl_seat*>(native->nativeResourceForIntegration("wl_seat"));
    if (toplevel == nullptr || seat == nullptr) return false;
    const auto serial =
        uint32_t(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    // Sent on the toolkit's own toplevel: its request for this is private to
    // its shell plugin (QWaylandXdgSurface::showWindowMenu, which it sends
    // for its own decorations only).
    xdg_toplevel_show_window_menu(toplevel, seat, serial, int32_t(at.x()), int32_t(at.y()));
    wl_display_flush(static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")));
    return true;
}

// Made once, after the compositor was read: what it cannot do is left out.
void TWaylandWindowMenu::ShowOwn(const QPoint& at, const Choice& choice) {
    if (own_ == nullptr) {
        own_ = new QMenu(window_);  // a popup of the window, placed by it
        own_->setObjectName(QStringLiteral("windowMenu"));
        if (minMax_ && choice.minimise)
            QObject::connect(own_->addAction(QString::fromUtf8(msg::kMinimiseBox)),
                             &QAction::triggered, window_, &QWidget::showMinimized);
        if (minMax_ && choice.maximise) {
            QAction* maximise = own_->addAction(QString::fromUtf8(msg::kMaximiseBox));
            QObject::connect(maximise, &QAction::triggered, window_, [this] {
                if (window_->isMaximized())
                    window_->showNormal();
                else
                    window_->showMaximized();
            });
            QObject::connect(own_, &QMenu::aboutToShow, own_, [this, maximise] {
                maximise->setText(QString::fromUtf8(window_->isMaximized() ? msg::kRestoreBox
                                                                           : msg::kMaximiseBox));
            });
        }
        if (!own_->isEmpty()) own_->addSeparator();
        // Closing the window as its close box does: the main window's ends
        // the program as its menu's exit does.
        QObject::connect(own_->addAction(QString::fromUtf8(msg::kCloseBox)), &QAction::triggered,
                         window_, &QWidget::close);
    }
    own_->popup(window_->mapToGlobal(at));
}
