// SPDX-License-Identifier: MIT
// Presenting the client area on Wayland from shared-memory buffers.
#include "platform/toolkit/wayland/WaylandPresenter.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool Empty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

TRect United(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

int64_t Area(const TRect& r) { return int64_t(r.Right - r.Left) * (r.Bottom - r.Top); }

// Boxes close together become one, as the client area merges them.
void Add(std::vector<TRect>& boxes, const TRect& r) {
    for (TRect& box : boxes) {
        const TRect both = United(box, r);
        if (Area(both) <= (Area(box) + Area(r)) * 3 / 2 + 1024) {
            box = both;
            return;
        }
    }
    if (boxes.size() < 16) {
        boxes.push_back(r);
        return;
    }
    // Too many apart: one box holds them all.
    TRect all = r;
    for (const TRect& box : boxes) all = United(all, box);
    boxes.assign(1, all);
}

bool LittleEndian() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

struct TWaylandPresenter::State {
    struct Buffer {
        wl_buffer* buffer = nullptr;
        uint8_t* bits = nullptr;
        size_t bytes = 0;
        int32_t width = 0, height = 0;
        bool held = false;         // by the compositor, from its commit to its release
        uint64_t releases = 0;     // given back so often
        bool outdated = false;     // of an earlier size: goes once released
        std::vector<TRect> stale;  // changed since it was last brought up to date
    };

    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* displayOnQueue = nullptr;  // wrapper: requests made on our queue
    wl_compositor* compositor = nullptr;   // wrapper of the toolkit's
    wl_registry* registry = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::vector<TRect> queued, merged;
    const TSurface* source = nullptr;
    const Buffer* current = nullptr;          // the one last committed
    bool attached = false;                    // a buffer is shown
    int32_t shownWidth = 0, shownHeight = 0;  // of the buffer last committed

    ~State() {
        for (auto& b : buffers) Drop(*b);
        if (subsurface != nullptr) wl_subsurface_destroy(subsurface);
        if (surface != nullptr) wl_surface_destroy(surface);
        if (shm != nullptr) wl_shm_destroy(shm);
        if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
        if (registry != nullptr) wl_registry_destroy(registry);
        if (compositor != nullptr) wl_proxy_wrapper_destroy(compositor);
        if (displayOnQueue != nullptr) wl_proxy_wrapper_destroy(displayOnQueue);
        if (display != nullptr) wl_display_flush(display);
        if (queue != nullptr) wl_event_queue_destroy(queue);
    }

    static void Drop(Buffer& b) {
        if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
        if (b.bits != nullptr) munmap(b.bits, b.bytes);
        b.buffer = nullptr;
        b.bits = nullptr;
    }

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        auto* s = static_cast<State*>(data);
        if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
            s->subcompositor == nullptr)
            s->subcompositor = static_cast<wl_subcompositor*>(
                wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0 && s->shm == nullptr)
            s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};

    static void Release(void* data, wl_buffer*) {
        auto* b = static_cast<Buffer*>(data);
        b->held = false;
        ++b->releases;
    }
    static constexpr wl_buffer_listener kBuffer{Release};

    // A buffer of the size in memory of its own shared with the compositor.
    Buffer* NewBuffer(int32_t width, int32_t height) {
        const size_t stride = size_t(width) * 4, bytes = stride * size_t(height);
        if (stride > size_t(INT32_MAX) || bytes > size_t(INT32_MAX)) return nullptr;
        const int fd = memfd_create("veltrano-client-area", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) return nullptr;
        void* bits = MAP_FAILED;
        if (ftruncate(fd, off_t(bytes)) == 0) {
            // The compositor may count on the size staying.
            fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
            bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (bits == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
        close(fd);  // the pool keeps what it needs
        auto b = std::make_unique<Buffer>();
        b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, int32_t(stride),
                                              WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);  // its buffer keeps the memory
        b->bits = static_cast<uint8_t*>(bits);
        b->bytes = bytes;
        b->width = width;
        b->height = height;
        b->stale.assign(1, TRect{0, 0, width, height});
        wl_buffer_add_listener(b->buffer, &kBuffer, b.get());
        buffers.push_back(std::move(b));
        return buffers.back().get();
    }

    // A buffer of the size the compositor does not hold: a free one, else a
    // new one while there are fewer than three in all. Buffers of earlier
    // sizes that the compositor still holds count too: a compositor that
    // stalls while the window is resized again and again would otherwise
    // hold a pile of them.
    Buffer* FreeBuffer(int32_t width, int32_t height) {
        for (auto& b : buffers)
            if (!b->outdated && !b->held && b->width == width && b->height == height)
                return b.get();
        return buffers.size() < kMostBuffers ? NewBuffer(width, height) : nullptr;
    }
    static constexpr size_t kMostBuffers = 3;

    // Buffers of another size are dropped once the compositor lets them go.
    void Prune(int32_t width, int32_t height) {
        for (auto& b : buffers)
            if (b->width != width || b->height != height) b->outdated = true;
        auto gone = std::remove_if(buffers.begin(), buffers.end(), [this](const auto& b) {
            if (!b->outdated || b->held) return false;
            if (current == b.get()) current = nullptr;
            Drop(*b);
            return true;
        });
        buffers.erase(gone, buffers.end());
    }
};

std::unique_ptr<TWaylandPresenter> TWaylandPresenter::Create(void* display, void* compositor,
                                                             void* parent) {
    if (display == nullptr || compositor == nullptr || parent == nullptr || !LittleEndian())
        return nullptr;
    auto s = std::make_unique<State>();
    s->display = static_cast<wl_display*>(display);
    if (wl_display_get_error(s->display) != 0) return nullptr;
    // Our own queue: the toolkit's threads read our events but never run
    // our handlers; we take them when presenting.
    s->queue = wl_display_create_queue(s->display);
    s->displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(s->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s->displayOnQueue), s->queue);
    s->registry = wl_display_get_registry(s->displayOnQueue);
    wl_registry_add_listener(s->registry, &State::kRegistry, s.get());
    if (wl_display_roundtrip_queue(s->display, s->queue) < 0 || s->subcompositor == nullptr ||
        s->shm == nullptr)
        return nullptr;
    s->compositor = static_cast<wl_compositor*>(wl_proxy_create_wrapper(compositor));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s->compositor), s->queue);
    s->surface = wl_compositor_create_surface(s->compositor);
    // Clicks and keys go to the window underneath, as the toolkit's own
    // drawing of the client area would have them.
    wl_region* none = wl_compositor_create_region(s->compositor);
    wl_surface_set_input_region(s->surface, none);
    wl_region_destroy(none);
    s->subsurface = wl_subcompositor_get_subsurface(s->subcompositor, s->surface,
                                                    static_cast<wl_surface*>(parent));
    wl_subsurface_set_desync(s->subsurface);
    return std::unique_ptr<TWaylandPresenter>(new TWaylandPresenter(std::move(s)));
}

TWaylandPresenter::TWaylandPresenter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TWaylandPresenter::~TWaylandPresenter() = default;

void TWaylandPresenter::Place(int32_t x, int32_t y) {
    wl_subsurface_set_position(state_->subsurface, x, y);
}

// Cut to the surface when shown: a box put before a resize counts at the
// new size.
void TWaylandPresenter::Put(const TSurface& surface, const TRect& box) {
    State& s = *state_;
    if (s.source != &surface) {
        s.source = &surface;
        s.queued.assign(1, TRect{0, 0, INT32_MAX, INT32_MAX});
    }
    if (Empty(box)) return;
    if (s.queued.size() >= 64) {
        for (const TRect& r : s.queued) s.queued[0] = United(s.queued[0], r);
        s.queued.resize(1);
    }
    s.queued.push_back(box);
}

bool TWaylandPresenter::Pending() const { return !state_->queued.empty(); }

void TWaylandPresenter::Flush() {
    State& s = *state_;
    if (wl_display_get_error(s.display) != 0) return;
    wl_display_dispatch_queue_pending(s.display, s.queue);  // releases
    if (s.queued.empty() || s.source == nullptr) return;
    const TSurface& surface = *s.source;
    const int32_t width = surface.Width(), height = surface.Height();
    s.Prune(width, height);
    if (width <= 0 || height <= 0) {
        s.queued.clear();
        if (s.attached) {
            wl_surface_attach(s.surface, nullptr, 0, 0);
            wl_surface_commit(s.surface);
            s.attached = false;
            s.shownWidth = s.shownHeight = 0;
        }
        wl_display_flush(s.display);
        return;
    }
    // Cut to the surface, then merged where close.
    s.merged.clear();
    for (const TRect& q : s.queued) {
        const TRect r{std::max(q.Left, 0), std::max(q.Top, 0), std::min(q.Right, width),
                      std::min(q.Bottom, height)};
        if (!Empty(r)) Add(s.merged, r);
    }
    s.queued.swap(s.merged);
    // A buffer of a new size is new everywhere.
    if (width != s.shownWidth || height != s.shownHeight)
        s.queued.assign(1, TRect{0, 0, width, height});
    if (s.queued.empty()) return;
    State::Buffer* b = s.FreeBuffer(width, height);
    if (b == nullptr) return;  // every buffer held: once one comes back
    // Brought to what is shown now, from the buffer shown (read, never
    // written), then the queued boxes from the surface: the compositor shows
    // exactly what was put, nothing drawn in between.
    const State::Buffer* shown = s.current;
    const bool fromShown = shown != nullptr && shown != b && !shown->outdated;
    const size_t stride = size_t(width) * 4;
    auto copy = [&](const TRect& r0, const uint8_t* from, size_t fromStride) {
        const TRect r{std::max(r0.Left, 0), std::max(r0.Top, 0), std::min(r0.Right, width),
                      std::min(r0.Bottom, height)};
        if (Empty(r)) return;
        const size_t bytes = size_t(r.Right - r.Left) * 4, left = size_t(r.Left) * 4;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            std::memcpy(b->bits + stride * size_t(y) + left, from + fromStride * size_t(y) + left,
                        bytes);
    };
    for (const TRect& r : b->stale)
        copy(r, fromShown ? shown->bits : surface.Bits(),
             fromShown ? stride : size_t(surface.BytesPerLine()));
    for (const TRect& r : s.queued) copy(r, surface.Bits(), size_t(surface.BytesPerLine()));
    for (auto& other : s.buffers)
        if (other.get() != b && !other->outdated)
            for (const TRect& r : s.queued) Add(other->stale, r);
    b->stale.clear();
    b->held = true;
    s.current = b;
    wl_surface_attach(s.surface, b->buffer, 0, 0);
    if (width != s.shownWidth || height != s.shownHeight) {
        // All opaque: the compositor need not draw the window beneath.
        wl_region* opaque = wl_compositor_create_region(s.compositor);
        wl_region_add(opaque, 0, 0, width, height);
        wl_surface_set_opaque_region(s.surface, opaque);
        wl_region_destroy(opaque);
    }
    s.shownWidth = width;
    s.shownHeight = height;
    for (const TRect& r : s.queued)
        wl_surface_damage_buffer(s.surface, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    s.queued.clear();
    wl_surface_commit(s.surface);
    s.attached = true;
    wl_display_flush(s.display);
}

std::vector<TWaylandPresenter::BufferView> TWaylandPresenter::Buffers() const {
    std::vector<BufferView> views;
    for (const auto& b : state_->buffers)
        views.push_back({b->bits, b->width, b->height, b->held, b->releases});
    return views;
}

void TWaylandPresenter::Sync() { wl_display_roundtrip_queue(state_->display, state_->queue); }
