// SPDX-License-Identifier: MIT
// WM_CLASS's class and _GTK_APPLICATION_ID set from the desktop entry's name.
#include "platform/toolkit/x/XApplicationId.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Marks an X window with its application's id in two properties, keeping the instance name it
// already has. WM_CLASS holds instance and class in one value, so the old value is read back first
// and the whole written anew. Atoms without a predefined number are looked up by name, each at the
// cost of a round trip, and a failed lookup gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The instance part of the window's WM_CLASS: up to its first NUL.
std::string Instance(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr);
    std::string value;
    if (reply != nullptr && reply->format == 8)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    // Without a NUL, find gives npos and the whole value is taken.
    return value.substr(0, value.find('\0'));
}

}  // namespace

void SetXApplicationId(void* connection, uint32_t window, const std::string& id) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    const std::string instance = Instance(c, window);
    // With no instance to keep, WM_CLASS is left as it is.
    if (!instance.empty()) {
        std::string wmClass = instance;
        // Both parts end in a NUL: "app" and "org.x" make 4 + 6 = 10 bytes.
        wmClass.append(1, '\0').append(id).append(1, '\0');
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
    }
    const xcb_atom_t gtkId = Atom(c, "_GTK_APPLICATION_ID"), utf8 = Atom(c, "UTF8_STRING");
    if (gtkId != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, gtkId, utf8, 8, uint32_t(id.size()),
                            id.data());
}
