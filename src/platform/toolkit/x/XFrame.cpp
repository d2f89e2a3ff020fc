// SPDX-License-Identifier: MIT
// The X window manager's frame, asked for and read back, and the placing.
#include "platform/toolkit/x/XFrame.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>

namespace {

// Finds how wide the window manager's frame around a window is, and sizes and places the client
// window so that the frame's outside lands where it is wanted. Ask sorts the manager into one of
// four cases and sends a frame request only where the manager lists it; Expected turns that case
// into a frame, waiting for the answer if one is due. Current and FromTree instead measure the
// frame as it stands, from the published property or from the window tree. Sizes are in device
// pixels, and an empty optional means that the frame is not known, unlike a frame of zeros.
xcb_connection_t* Conn(void* c) { return static_cast<xcb_connection_t*>(c); }

// Halves go to the even neighbour: 3 at 1.5 is 4.5 and gives 4, 5 at 1.5 is 7.5 and gives 8.
int32_t Scaled(int32_t v, double scale) {
    // lrint rounds half to even in the default rounding mode.
    return int32_t(std::lrint(double(v) * scale));
}

// A property's 32-bit values; empty when it is not there or not of that form.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                xcb_atom_t type, uint32_t count) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, count), nullptr);
    std::vector<uint32_t> values;
    if (reply != nullptr && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The reply's length is in bytes, four to a value, while the `count` asked for is in
        // values.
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
// The order is left, right, top, bottom, as in FrameAround and Published.
constexpr TFrameExtents kWestonFrame = {6, 6, 27, 6};

}  // namespace

// The constructor fills atoms_ in this order and the methods read it by index (kCheck, kSupported
// and so on), so a name moved here must move there too.
const char* const TXFrame::kAtomNames[TXFrame::kAtoms] = {
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",       "_NET_WM_NAME",   "UTF8_STRING"};

// Each number is rounded for itself, so the right edge can differ from the scaled right edge: left
// 1 and width 1 at 1.5 give 2 and 2, ending at 4, while 2 at 1.5 is 3.
TDeviceRect ScaledRect(int32_t left, int32_t top, int32_t width, int32_t height, double scale) {
    return {Scaled(left, scale), Scaled(top, scale), Scaled(width, scale), Scaled(height, scale)};
}

// An outer rectangle of 800 x 600 at (100, 50) with the frame 6, 6, 27, 6 gives a client of 788 x
// 567 at (106, 77). A frame with a negative side, or one that leaves no pixel of client, is
// dropped whole rather than cut down.
TDeviceRect ClientRect(const TDeviceRect& outer, const TFrameExtents& frame) {
    const bool fits = frame.left >= 0 && frame.right >= 0 && frame.top >= 0 && frame.bottom >= 0 &&
                      frame.left + frame.right < outer.width &&
                      frame.top + frame.bottom < outer.height;
    const TFrameExtents f = fits ? frame : TFrameExtents{};
    return {outer.x + f.left, outer.y + f.top, std::max(1, outer.width - f.left - f.right),
            std::max(1, outer.height - f.top - f.bottom)};
}

// The reverse of ClientRect: with the client at (106, 77), 788 wide, in a frame at x 100, 800
// wide, the right side is 100 + 800 - 106 - 788 = 6. A client that sticks out on any side gives
// none.
std::optional<TFrameExtents> FrameAround(const TDeviceRect& frame, const TDeviceRect& client) {
    const TFrameExtents f = {client.x - frame.x, frame.x + frame.width - client.x - client.width,
                             client.y - frame.y, frame.y + frame.height - client.y - client.height};
    if (f.left < 0 || f.right < 0 || f.top < 0 || f.bottom < 0) return std::nullopt;
    return f;
}

TXFrame::TXFrame(void* connection, uint32_t window, std::string displayName)
    : connection_(connection), displayName_(std::move(displayName)), window_(window) {
    xcb_connection_t* c = Conn(connection_);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window_);
    // All requests go out before the first reply is awaited, so that the lot costs about one round
    // trip instead of one for each atom.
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
    // If that window is gone, the server answers with an error, which leaves this list empty and
    // the result 0.
    const std::vector<uint32_t> onItself = Cardinals(c, onRoot[0], check, XCB_ATOM_WINDOW, 1);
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
    return text == "Weston WM";
}

// A root without the list counts as not supporting the atom, which Ask turns into kNotListed.
bool TXFrame::Supported(uint32_t atom) const {
    const std::vector<uint32_t> supported =
        Cardinals(Conn(connection_), root_, atoms_[kSupported], XCB_ATOM_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

// Only the frame's own second connection is closed; connection_ stays open for whoever passed it
// in.
TXFrame::~TXFrame() { EndWatch(); }

void TXFrame::EndWatch() {
    if (watch_ != nullptr) xcb_disconnect(Conn(watch_));
    watch_ = nullptr;
}

// Works once: later calls return at once, and askedAt_ keeps the time of the first. Called ahead
// of Expected, it lets the manager answer while the program does other work.
void TXFrame::Ask() {
    if (root_ == 0 || asked_) return;
    asked_ = true;
    askedAt_ = std::chrono::steady_clock::now();
    const uint32_t manager = Manager();
    // Weston is looked for before the list of supported atoms, so it is not sent a request
    // whatever it lists.
    answer_ = manager == 0                   ? kNoManager
              : ManagerIsWeston(manager)     ? kWeston
              : !Supported(atoms_[kRequest]) ? kNotListed
                                             : kAsked;
    if (answer_ != kAsked) return;
    // The answer is a change of the window's property. The toolkit reads
    // its own connection's events on a thread of its own, so the change is
    // awaited on a connection of this frame's; the window is selected for
    // it there before the request goes, on the same connection, so that no
    // answer can come before the selection.
    xcb_connection_t* c = Conn(connection_);
    xcb_flush(c);  // the window exists on the server before the other connection names it
    xcb_connection_t* w =
        xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), nullptr);
    if (xcb_connection_has_error(w) != 0) {
        // xcb_connect returns an object even when it fails, and that too has to be released.
        xcb_disconnect(w);
        w = c;  // asked all the same, and the answer read once it is time
    } else {
        watch_ = w;
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Event masks are kept for each client apart, so this leaves the toolkit's own selection
        // on the window as it is.
        xcb_change_window_attributes(w, window_, XCB_CW_EVENT_MASK, &events);
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = atoms_[kRequest];
    // Sent to the root with these two masks, the message reaches the window manager, which selects
    // for them there.
    xcb_send_event(w, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(w);
}

std::optional<TFrameExtents> TXFrame::Expected(int timeoutMs) {
    if (root_ == 0) return std::nullopt;
    Ask();
    if (answer_ == kNoManager) return TFrameExtents{};
    if (answer_ == kWeston) return kWestonFrame;
    if (answer_ == kNotListed) return std::nullopt;
    // The time runs from the request, not from this call: with 200 ms allowed and Ask made 150 ms
    // ago, at most some 50 ms are waited.
    const auto end = askedAt_ + std::chrono::milliseconds(timeoutMs);
    if (watch_ != nullptr) {
        xcb_connection_t* w = Conn(watch_);
        bool changed = false;
        while (!changed && xcb_connection_has_error(w) == 0) {
            // The queue is emptied before each poll, since poll sees only the socket and not
            // events xcb has already read from it. It also comes before the time check, so an
            // answer already here counts even when the time is up.
            while (xcb_generic_event_t* event = xcb_poll_for_event(w)) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                // The mask takes off the top bit, which marks events sent by another client.
                changed =
                    changed || ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                notify->window == window_ && notify->atom == atoms_[kExtents]);
                std::free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                end - std::chrono::steady_clock::now());
            if (changed || left.count() <= 0) break;
            pollfd fd = {xcb_get_file_descriptor(w), POLLIN, 0};
            // Rounded up to whole milliseconds: 1200 microseconds wait 2 ms, and a last 300 wait 1
            // ms, where 0 would make the loop spin.
            poll(&fd, 1, int((left.count() + 999) / 1000));
        }
        // The watch serves one wait; a later call goes straight to reading the property.
        EndWatch();
    }
    return Published();
}

std::optional<TFrameExtents> TXFrame::Current() const {
    std::optional<TFrameExtents> frame = Published();
    if (!frame) return frame;
    const uint32_t manager = Manager();
    // Published sides of 38, 38, 59, 38 become 6, 6, 27, 6. The shadow comes off only when all
    // four sides can hold it, so no side turns negative.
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
    if (v.size() != 4) return std::nullopt;
    const TFrameExtents frame = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0)
        return std::nullopt;  // beyond 2^31: not a frame
    return frame;
}

std::optional<TFrameExtents> TXFrame::FromTree() const {
    xcb_connection_t* c = Conn(connection_);
    xcb_window_t top = window_;
    // Climbs from the window to its ancestor directly below the root, which is the manager's
    // frame. A window that is itself there has no frame around it, and none is returned.
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (tree == nullptr) return std::nullopt;
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    if (top == window_) return std::nullopt;
    const xcb_get_geometry_cookie_t frameCookie = xcb_get_geometry(c, top);
    const xcb_get_geometry_cookie_t clientCookie = xcb_get_geometry(c, window_);
    // The client's own geometry is relative to its parent, so its place on the root has to be
    // asked for separately.
    const xcb_translate_coordinates_cookie_t whereCookie =
        xcb_translate_coordinates(c, window_, root_, 0, 0);
    xcb_get_geometry_reply_t* frame = xcb_get_geometry_reply(c, frameCookie, nullptr);
    xcb_get_geometry_reply_t* client = xcb_get_geometry_reply(c, clientCookie, nullptr);
    xcb_translate_coordinates_reply_t* where =
        xcb_translate_coordinates_reply(c, whereCookie, nullptr);
    std::optional<TFrameExtents> extents;
    if (frame != nullptr && client != nullptr && where != nullptr) {
        // A window's place is that of its border's outside; its size, its inside's.
        const int32_t border = 2 * frame->border_width;
        // With a 1 pixel border, a frame at x 100 and 800 wide spans 802; a client at 107, 788
        // wide, then has 7 on the left and 100 + 802 - 107 - 788 = 7 on the right.
        extents = FrameAround({frame->x, frame->y, frame->width + border, frame->height + border},
                              {where->dst_x, where->dst_y, client->width, client->height});
    }
    std::free(frame);
    std::free(client);
    std::free(where);
    return extents;
}

void TXFrame::Resize(int32_t clientWidth, int32_t clientHeight) const {
    xcb_connection_t* c = Conn(connection_);
    // X refuses a width or height of 0, hence at least 1.
    const uint32_t values[] = {uint32_t(std::max(1, clientWidth)),
                               uint32_t(std::max(1, clientHeight))};
    xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
}

// While the server is grabbed it handles no other connection's requests, the manager's included,
// so each Grab(true) needs its Grab(false), and no answer from the manager can be awaited in
// between.
void TXFrame::Grab(bool on) const {
    xcb_connection_t* c = Conn(connection_);
    if (on) {
        xcb_grab_server(c);
    } else {
        xcb_ungrab_server(c);
    }
    // Without the flush the request could stay in xcb's buffer and take effect late.
    xcb_flush(c);
}

void TXFrame::Place(const TDeviceRect& outer, int32_t clientWidth, int32_t clientHeight) const {
    xcb_connection_t* c = Conn(connection_);
    // WM_NORMAL_HINTS (ICCCM 4.1.2.3): user position and size, window gravity.
    constexpr uint32_t kUserPosition = 1, kUserSize = 2, kGravity = 512, kNorthWest = 1;
    uint32_t hints[18] = {};
    hints[0] = kUserPosition | kUserSize | kGravity;
    // A negative place keeps its bits in the cast: -10 is sent as 4294967286, which is read back
    // as a signed -10.
    hints[1] = uint32_t(outer.x), hints[2] = uint32_t(outer.y);
    hints[3] = uint32_t(std::max(1, clientWidth)), hints[4] = uint32_t(std::max(1, clientHeight));
    // With north-west gravity the place given is that of the frame's top left corner, which is why
    // the outer position goes together with the client's size.
    hints[17] = kNorthWest;
    // The hints go before the configure request, so that a manager handling the request can
    // already read them. The property is replaced whole: hints not flagged here, such as a minimum
    // size, no longer hold.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t values[] = {uint32_t(outer.x), uint32_t(outer.y),
                               uint32_t(std::max(1, clientWidth)),
                               uint32_t(std::max(1, clientHeight))};
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}
