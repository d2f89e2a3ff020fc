// SPDX-License-Identifier: MIT
// What the compositor offers a window that draws its own frame: a seat to
// name in requests, and what it does for toplevels. From xdg-shell 5 on it
// says the latter itself (xdg_toplevel.wm_capabilities, sent before a
// toplevel's first configure); the toolkit receives that for its own
// windows but hands it out through no interface, so it is asked again with
// a toplevel of our own that never gets a buffer and so never shows.
#pragma once

#include <optional>

struct wl_display;

// xdg_toplevel.wm_capabilities, as the compositor listed them.
struct TWaylandToplevelCaps {
    bool windowMenu = false;
    bool maximise = false;
    bool fullScreen = false;
    bool minimise = false;
    bool operator==(const TWaylandToplevelCaps&) const = default;
};

struct TWaylandOffer {
    bool seat = false;  // an input seat, without which no request can name one
    // The compositor recognised by its globals as one that draws a window
    // menu: mutter's gtk_shell1 and kwin's org_kde_* ones. Only a guess, for
    // compositors that say nothing (xdg_wm_base below 5).
    bool namedMenu = false;
    unsigned wmBaseVersion = 0;  // xdg_wm_base's as offered; 0 for none
    // What the compositor told; none where it cannot tell (below 5) or did
    // not in time.
    std::optional<TWaylandToplevelCaps> told;
};

class TWaylandCompositor {
public:
    // How long the compositor may take for each answer. A compositor
    // answers a round trip within milliseconds; one that takes longer has
    // stopped, and the program goes on as for one that says nothing.
    static constexpr int kAnswerMs = 2000;

    // The toolkit's compositor, read at the first call in the process, on
    // an event queue of our own: nothing of ours is dispatched on the
    // toolkit's queue, nothing of the toolkit's on ours. An empty offer off
    // Wayland.
    static const TWaylandOffer& Toolkits();

    // Reads what the compositor on `display` offers, waiting `answerMs` at
    // most for each answer.
    static TWaylandOffer Read(wl_display* display, int answerMs);

    // From the interface names a compositor lists.
    static bool NamesWindowMenu(const char* interfaceName);
};
