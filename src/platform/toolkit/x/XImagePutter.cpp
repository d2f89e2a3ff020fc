// SPDX-License-Identifier: MIT
// Putting the client area's boxes to its X window, shared or by request.
#include "platform/toolkit/x/XImagePutter.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

using Sharing = TXImagePutter::Sharing;

struct TXImagePutter::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    xcb_gcontext_t fill = 0;  // for what lies beyond the surface; made when first needed
    TColor fillColour = -1;
    uint8_t depth = 0;
    Sharing sharing = Sharing::kNone;
    bool settled = false;                    // the first memory lent has shown how sharing goes
    size_t maxRequest = 0;                   // bytes in one request
    std::vector<uint8_t> rows;               // a box's rows gathered for a plain put
    const TSurface::Memory* lent = nullptr;  // the memory lent last, while it lives
};

namespace {

// Memory shared with the server, the pixels of one surface size: mapped
// from a file of our own (a descriptor) or a System V segment.
class SharedPixels final : public TSurface::Memory {
public:
    SharedPixels(std::shared_ptr<TXImagePutter::State> state, xcb_shm_seg_t segment, uint8_t* bits,
                 size_t mapped)
        : state_(std::move(state)), segment_(segment), bits_(bits), mapped_(mapped) {}
    ~SharedPixels() override {
        if (state_->lent == this) state_->lent = nullptr;
        // The server detaches after every put already queued from it.
        if (!xcb_connection_has_error(state_->connection)) {
            xcb_shm_detach(state_->connection, segment_);
            xcb_flush(state_->connection);
        }
        if (mapped_ != 0)
            munmap(bits_, mapped_);
        else
            shmdt(bits_);
    }
    uint8_t* Bits() override { return bits_; }
    xcb_shm_seg_t Segment() const { return segment_; }

private:
    std::shared_ptr<TXImagePutter::State> state_;
    xcb_shm_seg_t segment_;
    uint8_t* bits_;
    size_t mapped_;  // 0 for a System V segment
};

// Descriptors go only over a local socket; on any other, trying to send one
// would end the connection.
bool CarriesDescriptors(xcb_connection_t* c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address),
                       &length) == 0 &&
           address.ss_family == AF_UNIX;
}

// Pixels in a file of our own, passed to the server by descriptor: no name
// another process could take, and gone with the last of us and the server
// to let go. Null where the memory fails, or the attach, when checked: then
// `refused` is set.
std::unique_ptr<SharedPixels> ByDescriptor(const std::shared_ptr<TXImagePutter::State>& state,
                                           size_t bytes, bool check, bool& refused) {
    const int fd = memfd_create("veltrano-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* bits = MAP_FAILED;
    // Sealed against shrinking: the server must never read past our end.
    if (ftruncate(fd, off_t(bytes)) == 0 && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) == 0)
        bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bits == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    xcb_connection_t* c = state->connection;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // The connection closes the descriptor once sent.
    if (check) {
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1));
        if (error != nullptr) {
            std::free(error);
            munmap(bits, bytes);
            refused = true;
            return nullptr;
        }
    } else {
        xcb_shm_attach_fd(c, segment, fd, 1);
    }
    return std::make_unique<SharedPixels>(state, segment, static_cast<uint8_t*>(bits), bytes);
}

// Whether the server, putting from the segment, shows what we wrote there:
// a random row read back once. A server in another IPC namespace may find
// someone else's segment under our id, and that would show instead.
bool ServerReads(xcb_connection_t* c, const TXImagePutter::State& s, xcb_shm_seg_t segment,
                 uint8_t* bits, int32_t width) {
    const uint16_t n = uint16_t(std::min(width, 16));
    std::random_device random;
    std::vector<uint32_t> pattern(n);
    for (uint32_t& word : pattern) word = random() & 0xFFFFFF;
    std::memcpy(bits, pattern.data(), size_t(n) * 4);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, s.depth, pixmap, s.window, n, 1);
    // Checked, so that a failing put (no such segment, or a smaller one)
    // is ours to judge and never reaches the toolkit's error log.
    const xcb_void_cookie_t put =
        xcb_shm_put_image_checked(c, pixmap, s.gc, uint16_t(width), 1, 0, 0, n, 1, 0, 0, s.depth,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, n, 1, ~0u), nullptr);
    xcb_free_pixmap(c, pixmap);
    xcb_generic_error_t* error = xcb_request_check(c, put);
    bool same =
        error == nullptr && image != nullptr && xcb_get_image_data_length(image) >= int(n) * 4;
    std::free(error);
    for (uint16_t i = 0; same && i < n; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, xcb_get_image_data(image) + size_t(i) * 4, 4);
        same = (word & 0xFFFFFF) == pattern[i];
    }
    std::free(image);
    return same;
}

// Pixels in a System V segment, for a server without descriptor passing.
// The segment is marked for removal before anything waits, so that it goes
// with us whatever happens; the server attaches it by id all the same. When
// checked, `refused` tells a server that cannot or does not read it.
std::unique_ptr<SharedPixels> BySystemV(const std::shared_ptr<TXImagePutter::State>& state,
                                        int32_t width, size_t bytes, bool check, bool& refused) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* bits = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (reinterpret_cast<intptr_t>(bits) == -1) return nullptr;
    xcb_connection_t* c = state->connection;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    if (!check) {
        xcb_shm_attach(c, segment, uint32_t(id), 1);
    } else {
        xcb_void_cookie_t attach = xcb_shm_attach_checked(c, segment, uint32_t(id), 1);
        const bool reads = ServerReads(c, *state, segment, static_cast<uint8_t*>(bits), width);
        xcb_generic_error_t* error = xcb_request_check(c, attach);
        if (error != nullptr || !reads) {
            // A server on another machine, say, or in another namespace.
            if (error == nullptr) xcb_shm_detach(c, segment);
            std::free(error);
            shmdt(bits);
            refused = true;
            return nullptr;
        }
    }
    return std::make_unique<SharedPixels>(state, segment, static_cast<uint8_t*>(bits), 0);
}

bool LittleEndian() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Whether the visual shows a 32-bit word 0x00RRGGBB as that colour.
bool FitsSurface(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
    if (setup->image_byte_order !=
        (LittleEndian() ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) format = f.data->bits_per_pixel == 32;
    if (!format) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
        }
    return false;
}

}  // namespace

std::unique_ptr<TXImagePutter> TXImagePutter::Create(void* connection, uint32_t window,
                                                     Sharing best) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (c == nullptr || window == 0 || xcb_connection_has_error(c)) return nullptr;
    // Every question in one round trip.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    const bool hasShm = shm != nullptr && shm->present && best != Sharing::kNone;
    xcb_shm_query_version_cookie_t versionCookie{};
    if (hasShm) versionCookie = xcb_shm_query_version(c);
    auto geometryCookie = xcb_get_geometry(c, window);
    auto attributesCookie = xcb_get_window_attributes(c, window);
    xcb_shm_query_version_reply_t* version =
        hasShm ? xcb_shm_query_version_reply(c, versionCookie, nullptr) : nullptr;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    const bool fits = geometry != nullptr && attributes != nullptr &&
                      FitsSurface(xcb_get_setup(c), attributes->visual, geometry->depth);
    auto state = std::make_shared<State>();
    if (geometry != nullptr) state->depth = geometry->depth;
    const bool descriptors = version != nullptr &&
                             (version->major_version > 1 ||
                              (version->major_version == 1 && version->minor_version >= 2)) &&
                             CarriesDescriptors(c);
    std::free(version);
    std::free(geometry);
    std::free(attributes);
    if (!fits) return nullptr;
    if (hasShm)
        state->sharing =
            best == Sharing::kDescriptor && descriptors ? Sharing::kDescriptor : Sharing::kSystemV;
    state->connection = c;
    state->window = window;
    state->gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, state->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    state->maxRequest = size_t(xcb_get_maximum_request_length(c)) * 4;
    return std::unique_ptr<TXImagePutter>(new TXImagePutter(std::move(state)));
}

TXImagePutter::TXImagePutter(std::shared_ptr<State> state) : state_(std::move(state)) {}

TXImagePutter::~TXImagePutter() {
    if (!xcb_connection_has_error(state_->connection)) {
        xcb_free_gc(state_->connection, state_->gc);
        if (state_->fill != 0) xcb_free_gc(state_->connection, state_->fill);
        xcb_flush(state_->connection);
    }
}

Sharing TXImagePutter::Shares() const { return state_->sharing; }

TSurface::Lender TXImagePutter::Lender() {
    std::shared_ptr<State> state = state_;
    return [state](int32_t width, int32_t height) -> std::unique_ptr<TSurface::Memory> {
        if (state->sharing == Sharing::kNone || width <= 0 || height <= 0 ||
            xcb_connection_has_error(state->connection))
            return nullptr;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        // How the server takes our memory is asked once, with a round trip;
        // later sizes (a resize while the window manager is busy with it,
        // say) do not wait for the server.
        const bool check = !state->settled;
        bool refused = false;
        std::unique_ptr<SharedPixels> pixels;
        if (state->sharing == Sharing::kDescriptor) {
            pixels = ByDescriptor(state, bytes, check, refused);
            if (refused) state->sharing = Sharing::kSystemV;
        }
        if (state->sharing == Sharing::kSystemV) {
            refused = false;
            pixels = BySystemV(state, width, bytes, check, refused);
            if (refused) state->sharing = Sharing::kNone;
        }
        // Memory that could not be had says nothing of the server: the next
        // size asks again.
        if (pixels || refused) state->settled = true;
        if (pixels) state->lent = pixels.get();
        return pixels;
    };
}

// A surface smaller than its window (one that could not have memory for the
// window's size) leaves the rest of the box in the background colour.
void TXImagePutter::FillBeyond(const TSurface& surface, const TRect& box) {
    State& s = *state_;
    const int32_t left = std::max(box.Left, 0), top = std::max(box.Top, 0);
    const int32_t right = std::min(box.Right, 32767), bottom = std::min(box.Bottom, 32767);
    xcb_rectangle_t beyond[2];
    uint32_t count = 0;
    auto add = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (x0 < x1 && y0 < y1)
            beyond[count++] = {int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
    };
    add(std::max(left, surface.Width()), top, right, std::min(bottom, surface.Height()));
    add(left, std::max(top, surface.Height()), right, bottom);
    if (count == 0) return;
    const TColor colour = surface.Background();
    const uint32_t pixel =
        uint32_t(colour & 0xFF) << 16 | uint32_t(colour & 0xFF00) | uint32_t(colour >> 16 & 0xFF);
    if (s.fill == 0) {
        s.fill = xcb_generate_id(s.connection);
        const uint32_t values[] = {pixel, 0};
        xcb_create_gc(s.connection, s.fill, s.window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    } else if (colour != s.fillColour) {
        xcb_change_gc(s.connection, s.fill, XCB_GC_FOREGROUND, &pixel);
    }
    s.fillColour = colour;
    xcb_poly_fill_rectangle(s.connection, s.window, s.fill, count, beyond);
}

// The server reads shared pixels when it takes the request, not when it is
// queued. Drawing in between can only make it show a later picture of the
// same box, and that drawing queues its own put after itself, so the window
// always ends as the surface is.
void TXImagePutter::Put(const TSurface& surface, const TRect& box) {
    State& s = *state_;
    if (xcb_connection_has_error(s.connection)) return;
    FillBeyond(surface, box);
    const TRect r{std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, surface.Width()),
                  std::min(box.Bottom, surface.Height())};
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    const auto width = uint16_t(r.Right - r.Left), height = uint16_t(r.Bottom - r.Top);
    surface.Settle();
    // Our own memory is known by its address: no type check a put.
    if (surface.LentMemory() != nullptr && surface.LentMemory() == s.lent) {
        const auto* shared = static_cast<const SharedPixels*>(s.lent);
        xcb_shm_put_image(s.connection, s.window, s.gc, uint16_t(surface.Width()),
                          uint16_t(surface.Height()), uint16_t(r.Left), uint16_t(r.Top), width,
                          height, int16_t(r.Left), int16_t(r.Top), s.depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shared->Segment(), 0);
        return;
    }
    // Through the connection, in bands that each fit one request.
    const size_t rowBytes = size_t(width) * 4;
    const size_t perRequest = std::max<size_t>(1, (s.maxRequest - 64) / rowBytes);
    for (int32_t top = r.Top; top < r.Bottom;) {
        const int32_t rows = int32_t(std::min<size_t>(perRequest, size_t(r.Bottom - top)));
        s.rows.resize(rowBytes * size_t(rows));
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(s.rows.data() + rowBytes * size_t(y),
                        surface.Bits() + size_t(surface.BytesPerLine()) * size_t(top + y) +
                            size_t(r.Left) * 4,
                        rowBytes);
        xcb_put_image(s.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, s.window, s.gc, width,
                      uint16_t(rows), int16_t(r.Left), int16_t(top), 0, s.depth,
                      uint32_t(s.rows.size()), s.rows.data());
        top += rows;
    }
}

void TXImagePutter::Flush() { xcb_flush(state_->connection); }
