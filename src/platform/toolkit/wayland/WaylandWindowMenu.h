// SPDX-License-Identifier: MIT
// The window menu of a native Wayland window that draws its own frame: the
// compositor's (xdg_toplevel.show_window_menu) where the compositor has one,
// else the program's own popup with Minimise, Maximise or Restore, and
// Close. A client cannot learn whether the compositor answered the request
// (weston takes it and shows nothing), so the compositor is recognised by
// the globals it offers: mutter's gtk_shell1 and kwin's org_kde_* ones.
#pragma once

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

    // The program's own menu, made at its first use; null before.
    QMenu* Own() const { return own_; }

    // What the compositor offers, read once per process.
    struct Globals {
        bool seat = false;        // an input seat, without which no request can name one
        bool windowMenu = false;  // a compositor known to draw a window menu
    };
    static Globals ReadGlobals();
    // From the interface names a compositor lists.
    static bool DrawsWindowMenu(const char* interfaceName);

private:
    bool AskCompositor(const QPoint& at);
    void ShowOwn(const QPoint& at);

    QWidget* window_;
    bool minMax_;
    QMenu* own_ = nullptr;
};
