// SPDX-License-Identifier: MIT
#include "platform/toolkit/XImagePut.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

struct TXImagePutter::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    bool shm = false;            // the server has MIT-SHM and attached our first segment
    bool attachChecked = false;  // the first attach has been answered
    size_t maxRequest = 0;       // bytes in one request
    std::vector<uint8_t> rows;   // a box's rows gathered for a plain put
    const TSurface::Memory* lent = nullptr;  // the segment lent last, while it lives
};

namespace {

// A segment of memory shared with the server, the pixels of one surface size.
class SharedPixels final : public TSurface::Memory {
public:
    SharedPixels(std::shared_ptr<TXImagePutter::State> state, xcb_shm_seg_t segment, uint8_t* bits)
        : state_(std::move(state)), segment_(segment), bits_(bits) {}
    ~SharedPixels() override {
        if (state_->lent == this) state_->lent = nullptr;
        // The server detaches after every put already queued from it.
        if (!xcb_connection_has_error(state_->connection)) {
            xcb_shm_detach(state_->connection, segment_);
            xcb_flush(state_->connection);
        }
        shmdt(bits_);
    }
    uint8_t* Bits() override { return bits_; }
    xcb_shm_seg_t Segment() const { return segment_; }

private:
    std::shared_ptr<TXImagePutter::State> state_;
    xcb_shm_seg_t segment_;
    uint8_t* bits_;
};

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

std::unique_ptr<TXImagePutter> TXImagePutter::Create(void* connection, uint32_t window) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (c == nullptr || window == 0 || xcb_connection_has_error(c)) return nullptr;
    // Both questions in one round trip.
    auto geometryCookie = xcb_get_geometry(c, window);
    auto attributesCookie = xcb_get_window_attributes(c, window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    const bool fits = geometry != nullptr && attributes != nullptr &&
                      FitsSurface(xcb_get_setup(c), attributes->visual, geometry->depth);
    auto state = std::make_shared<State>();
    if (geometry != nullptr) state->depth = geometry->depth;
    std::free(geometry);
    std::free(attributes);
    if (!fits) return nullptr;
    state->connection = c;
    state->window = window;
    state->gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, state->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    state->shm = shm != nullptr && shm->present;
    state->maxRequest = size_t(xcb_get_maximum_request_length(c)) * 4;
    return std::unique_ptr<TXImagePutter>(new TXImagePutter(std::move(state)));
}

TXImagePutter::TXImagePutter(std::shared_ptr<State> state) : state_(std::move(state)) {}

TXImagePutter::~TXImagePutter() {
    if (!xcb_connection_has_error(state_->connection)) {
        xcb_free_gc(state_->connection, state_->gc);
        xcb_flush(state_->connection);
    }
}

bool TXImagePutter::SharesMemory() const { return state_->shm; }

TSurface::Lender TXImagePutter::Lender() {
    std::shared_ptr<State> state = state_;
    return [state](int32_t width, int32_t height) -> std::unique_ptr<TSurface::Memory> {
        if (!state->shm || width <= 0 || height <= 0) return nullptr;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        void* bits = shmat(id, nullptr, 0);
        if (reinterpret_cast<intptr_t>(bits) == -1) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        xcb_connection_t* c = state->connection;
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        // Whether the server can reach our segments at all is asked once, with
        // a round trip; later sizes (a resize while the window manager is busy
        // with it, say) do not wait for the server.
        if (state->attachChecked) {
            xcb_shm_attach(c, segment, uint32_t(id), 1);
        } else {
            xcb_generic_error_t* error =
                xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 1));
            state->attachChecked = true;
            if (error != nullptr) {
                // A server on another machine, for one: put the pixels instead.
                std::free(error);
                shmctl(id, IPC_RMID, nullptr);
                shmdt(bits);
                state->shm = false;
                return nullptr;
            }
        }
        // The segment goes once both sides have let go; the server holds it
        // from the attach on, which it takes before any later request.
        shmctl(id, IPC_RMID, nullptr);
        auto pixels = std::make_unique<SharedPixels>(state, segment, static_cast<uint8_t*>(bits));
        state->lent = pixels.get();
        return pixels;
    };
}

// The server reads shared pixels when it takes the request, not when it is
// queued. Drawing in between can only make it show a later picture of the
// same box, and that drawing queues its own put after itself, so the window
// always ends as the surface is.
void TXImagePutter::Put(const TSurface& surface, const TRect& box) {
    State& s = *state_;
    const TRect r{std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, surface.Width()),
                  std::min(box.Bottom, surface.Height())};
    if (r.Left >= r.Right || r.Top >= r.Bottom || xcb_connection_has_error(s.connection)) return;
    const auto width = uint16_t(r.Right - r.Left), height = uint16_t(r.Bottom - r.Top);
    surface.Settle();
    // Our own segment is known by its address: no type check a put.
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
