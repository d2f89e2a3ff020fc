// SPDX-License-Identifier: MIT
// The window menu of a native Wayland window that draws its own frame: the
// compositor's (xdg_toplevel.show_window_menu) where the compositor has one,
// else the program's own popup with Minimise, Maximise or Restore, and
// Close. A client cannot learn whether the compositor answered the request
// (weston takes it and shows nothing). From xdg-shell 5 on the compositor
// says whether it draws a window menu, and whether it minimises and
// maximises (WaylandCompositor.h); the own menu then offers only what it
// does. A compositor that says nothing (xdg_wm_base below 5) is recognised
// by the globals it offers instead: mutter's gtk_shell1 and kwin's org_kde_*
// ones; it is asked for its menu all the same, and an unrecognised one that
// draws one shows it beside ours.
#pragma once

#include "platform/toolkit/wayland/WaylandCompositor.h"

#include <QPoint>

class QMenu;
class QWidget;

class TWaylandWindowMenu final {
public:
    // `minMax`: Minimise and Maximise on the program's own menu, besides Close.
    TWaylandWindowMenu(QWidget* window, bool minMax);
    // The menu is the window's child, which takes it along.
    ~TWaylandWindowMenu() = default;
    TWaylandWindowMenu(const TWaylandWindowMenu&) = delete;
    TWaylandWindowMenu& operator=(const TWaylandWindowMenu&) = delete;

    // Shows a window menu at `at` in the window's coordinates, after the
    // input event that asked for it (a button or a key, whose serial the
    // compositor checks).
    void Show(const QPoint& at);
    // As on a compositor that offers `offer`.
    void Show(const QPoint& at, const TWaylandOffer& offer);

    // The program's own menu, made at its first use; null before.
    QMenu* Own() const { return own_; }

    // What a window menu does on a compositor that offers `offer`.
    struct Choice {
        bool ask = false;       // the compositor's asked for (show_window_menu)
        bool own = false;       // the program's own shown
        bool minimise = false;  // the own menu's Minimise, where the window has one
        bool maximise = false;  // and its Maximise or Restore
    };
    static Choice Decide(const TWaylandOffer& offer);

private:
    // Whether the request was sent.
    bool AskCompositor(const QPoint& at);
    void ShowOwn(const QPoint& at, const Choice& choice);

    QWidget* window_;
    bool minMax_;
    QMenu* own_ = nullptr;
};
