// SPDX-License-Identifier: MIT
// The X window manager's frame, asked for and read back, and the placing.
#include "platform/toolkit/XFrame.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Learns how wide the window manager's frame around an X window is, and sizes and places the
// window accordingly. The constructor fetches the atoms and the root; Ask finds out which manager
// runs and, if it lists the frame request, sends one; Expected waits for the answer until a
// deadline counted from the asking. What is really there is read from the published property or
// measured in the window tree. Ask leaves its verdict, its time and a second connection for
// Expected, which closes that connection when it has waited.
xcb_connection_t* Conn(void* c) { return static_cast<xcb_connection_t*>(c); }

// At scale 1.5, 3 becomes 4 (from 4.5) and 5 becomes 8 (from 7.5).
int32_t Scaled(int32_t v, double scale) {
    // lrint rounds half to even in the default rounding mode.
    return int32_t(std::lrint(double(v) * scale));
}

// A property's 32-bit values; empty when it is not there or not of that form.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                xcb_atom_t type, uint32_t count) {
    // The count is in 32-bit units; a longer property is cut there.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, count), nullptr);
    std::vector<uint32_t> values;
    // On another type the server reports that type and sends no value, so the type is checked
    // along with the format. The length below is in bytes, hence the division by 4.
    if (reply != nullptr && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Weston's X window manager counts the shadow around its frames, 32 pixels
// on every side and not drawn opaque, in the frame it publishes, and it does
// not answer a frame request; what it draws visibly is a border of 6 pixels
// and a title bar of 27 (its theme, which is not configurable).
constexpr int32_t kWestonShadow = 32;
// In the order left, right, top, bottom, the same as FrameAround fills in.
constexpr TFrameExtents kWestonFrame = {6, 6, 27, 6};

}  // namespace

// Names are found by position through indices such as kCheck and kExtents, so an entry moved or
// inserted here has to be matched there.
const char* const TXFrame::kAtomNames[TXFrame::kAtoms] = {
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",       "_NET_WM_NAME",   "UTF8_STRING"};

namespace {}  // namespace

// Position and size are rounded separately, so the right edge may differ from the scaled one: left
// 1 and width 1 at 1.5 give 2 and 2, ending at 4, where the edge itself would scale to 3.
TDeviceRect ScaledRect(int32_t left, int32_t top, int32_t width, int32_t height, double scale) {
    return {Scaled(left, scale), Scaled(top, scale), Scaled(width, scale), Scaled(height, scale)};
}

TDeviceRect ClientRect(const TDeviceRect& outer, const TFrameExtents& frame) {
    // A frame with a negative side, or one that leaves no pixel for the client, is ignored, and
    // the client gets the whole outer rectangle. Otherwise an outer 800 x 600 at (0, 0) with sides
    // 6, 6, 27, 6 gives a client of 788 x 567 at (6, 27).
    const bool fits = frame.left >= 0 && frame.right >= 0 && frame.top >= 0 && frame.bottom >= 0 &&
                      frame.left + frame.right < outer.width &&
                      frame.top + frame.bottom < outer.height;
    const TFrameExtents f = fits ? frame : TFrameExtents{};
    return {outer.x + f.left, outer.y + f.top, std::max(1, outer.width - f.left - f.right),
            std::max(1, outer.height - f.top - f.bottom)};
}

TXFrame::TXFrame(void* connection, uint32_t window) : connection_(connection), window_(window) {
    xcb_connection_t* c = Conn(connection_);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window_);
    xcb_intern_atom_cookie_t cookies[kAtoms];
    for (size_t i = 0; i < kAtoms; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (size_t i = 0; i < kAtoms; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms_[i] = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    if (geometry != nullptr) root_ = geometry->root;
    std::free(geometry);
}

// The running manager's check window, when it names itself as the
// manager's: a check window left behind by a manager that has gone does not.
uint32_t TXFrame::Manager() const {
    xcb_connection_t* c = Conn(connection_);
    const xcb_atom_t check = atoms_[kCheck];
    const std::vector<uint32_t> onRoot = Cardinals(c, root_, check, XCB_ATOM_WINDOW, 1);
    if (onRoot.size() != 1) return 0;
    const std::vector<uint32_t> onItself = Cardinals(c, onRoot[0], check, XCB_ATOM_WINDOW, 1);
    // 0 stands for no running manager.
    return onItself.size() == 1 && onItself[0] == onRoot[0] ? onRoot[0] : 0;
}

bool TXFrame::ManagerIsWeston(uint32_t manager) const {
    xcb_connection_t* c = Conn(connection_);
    const xcb_atom_t name = atoms_[kName], utf8 = atoms_[kUtf8];
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, manager, name, utf8, 0, 64), nullptr);
    std::string text;
    if (reply != nullptr && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    // The whole name has to match; another manager with a similar name is asked in the ordinary
    // way.
    return text == "Weston WM";
}

bool TXFrame::Supported(uint32_t atom) const {
    // Read anew on each call and cut at 4096 atoms; an atom beyond that would count as not
    // supported.
    const std::vector<uint32_t> supported =
        Cardinals(Conn(connection_), root_, atoms_[kSupported], XCB_ATOM_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

std::optional<TFrameExtents> TXFrame::Expected(int timeoutMs) const {
    if (root_ == 0) return std::nullopt;
    const uint32_t manager = Manager();
    if (manager == 0) return TFrameExtents{};
    if (ManagerIsWeston(manager)) return kWestonFrame;
    const xcb_atom_t request = atoms_[kRequest];
    if (!Supported(request)) return std::nullopt;

    xcb_connection_t* c = Conn(connection_);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = request;
    xcb_send_event(c, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // The answer is a property on the window. The toolkit reads this
    // connection's events, so the property is polled rather than its change
    // awaited; managers answer within a few milliseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (std::optional<TFrameExtents> frame = Published()) return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end && !xcb_connection_has_error(c));
    return std::nullopt;
}

std::optional<TFrameExtents> TXFrame::Current() const {
    std::optional<TFrameExtents> frame = Published();
    if (!frame) return frame;
    const uint32_t manager = Manager();
    // Taken off only if all four sides have room for it, so that no side turns negative: {38, 38,
    // 59, 38} becomes {6, 6, 27, 6}, while a published {6, 6, 27, 6} stays as it is.
    if (manager != 0 && ManagerIsWeston(manager) && frame->left >= kWestonShadow &&
        frame->right >= kWestonShadow && frame->top >= kWestonShadow &&
        frame->bottom >= kWestonShadow) {
        frame->left -= kWestonShadow, frame->right -= kWestonShadow;
        frame->top -= kWestonShadow, frame->bottom -= kWestonShadow;
    }
    return frame;
}

std::optional<TFrameExtents> TXFrame::Published() const {
    xcb_connection_t* c = Conn(connection_);
    const std::vector<uint32_t> v = Cardinals(c, window_, atoms_[kExtents], XCB_ATOM_CARDINAL, 4);
    // A missing property, another type or fewer than four values all end here as "not known".
    if (v.size() != 4) return std::nullopt;
    const TFrameExtents frame = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0)
        return std::nullopt;  // beyond 2^31: not a frame
    return frame;
}

// While the grab is on, the server handles no other client's requests, the window manager's
// included. Each true needs its false soon after, and waiting in Expected belongs outside the
// pair, since no answer could come.
void TXFrame::Grab(bool on) const {
    xcb_connection_t* c = Conn(connection_);
    if (on) {
        xcb_grab_server(c);
    } else {
        xcb_ungrab_server(c);
    }
    // Flushed so that the grab starts, or ends, now and not with some later request.
    xcb_flush(c);
}

void TXFrame::Place(const TDeviceRect& outer, int32_t clientWidth, int32_t clientHeight) const {
    xcb_connection_t* c = Conn(connection_);
    // WM_NORMAL_HINTS (ICCCM 4.1.2.3): user position and size, window gravity.
    constexpr uint32_t kUserPosition = 1, kUserSize = 2, kGravity = 512, kNorthWest = 1;
    // The property is replaced as a whole: fields left at 0 have no flag set, so size limits that
    // stood in it before no longer apply.
    uint32_t hints[18] = {};
    hints[0] = kUserPosition | kUserSize | kGravity;
    hints[1] = uint32_t(outer.x), hints[2] = uint32_t(outer.y);
    hints[3] = uint32_t(std::max(1, clientWidth)), hints[4] = uint32_t(std::max(1, clientHeight));
    // With north-west gravity the position is that of the frame's outer corner: outer (50, 40) and
    // sides 6, 6, 27, 6 put the client at (56, 67). That is why the outer position goes together
    // with the client's size.
    hints[17] = kNorthWest;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t values[] = {uint32_t(outer.x), uint32_t(outer.y),
                               uint32_t(std::max(1, clientWidth)),
                               uint32_t(std::max(1, clientHeight))};
    // Follows the hints on the same connection, so the gravity is already in place when the
    // manager handles this request.
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}
