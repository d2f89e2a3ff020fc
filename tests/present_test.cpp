// SPDX-License-Identifier: MIT
// The X presenter against a real X server: what it puts is what the window
// then shows, from memory passed by descriptor, from a System V segment and
// through the connection alike, and a segment that another IPC namespace
// holds under our id is never shown. Run in an X server of its own
// (tests/support/in_xvfb.py), as root: the test makes an IPC namespace.
#include "platform/Surface.h"
#include "platform/toolkit/x/XImagePutter.h"
#include "support/presenter_drawing.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

constexpr TColor kBackground = 13421772;
using Sharing = TXImagePutter::Sharing;

struct Segment {
    int id;
    unsigned mode;  // with SHM_DEST (01000) once marked for removal
};

// The System V segments this process made, in the IPC namespace it is in.
std::vector<Segment> OurSegments() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // the heading
    std::vector<Segment> ours;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, size = 0;
        int id = 0, creator = 0;
        unsigned mode = 0;
        fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator;
        if (creator == getpid()) ours.push_back({id, mode});
    }
    return ours;
}

// Writes `text` to a file of /proc/sys.
bool WriteSetting(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return bool(file);
}

class XPresenterTest : public testing::Test {
protected:
    void SetUp() override {
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c)) << "no X server";
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        // Override-redirect: placed where asked and never covered by a frame.
        const uint32_t values[] = {1, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        xcb_flush(c);
        // Drawing shows once the window is viewable: wait for its first exposure.
        while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
            const bool exposed = (e->response_type & 0x7F) == XCB_EXPOSE;
            std::free(e);
            if (exposed) break;
        }
        presenter = TXImagePutter::Create(c, window);
        ASSERT_NE(presenter, nullptr);
    }
    // Waits until the server has taken every request sent.
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    void PutAll(const TSurface& s, TXImagePutter& p) {
        p.Put(s, Rect(0, 0, s.Width(), s.Height()));
        p.Flush();
        Sync();
    }
    void TearDown() override {
        presenter.reset();
        if (c != nullptr) xcb_disconnect(c);
    }

    // What the window shows at (x, y), 0x00RRGGBB.
    uint32_t Shown(int x, int y) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x), int16_t(y), 1, 1, ~0u),
            nullptr);
        if (image == nullptr) return 0xDEADBEEF;
        uint32_t word = 0;
        std::memcpy(&word, xcb_get_image_data(image), 4);
        std::free(image);
        return word & 0xFFFFFF;
    }
    static uint32_t Rgb(TColor c) {
        return uint32_t(c & 0xFF) << 16 | uint32_t(c & 0xFF00) | uint32_t(c >> 16 & 0xFF);
    }
    // Every pixel of the box shows the surface's colour; `where` says which.
    void ExpectShows(const TSurface& s, const TRect& box, const char* where) {
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                ASSERT_EQ(Shown(x, y), Rgb(s.Pixel(x, y))) << where << " at " << x << "," << y;
    }
    // No error came back from the server.
    void ExpectNoErrors() {
        xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        std::free(sync);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            EXPECT_NE(e->response_type, 0)
                << "X error " << int(reinterpret_cast<xcb_generic_error_t*>(e)->error_code);
            std::free(e);
        }
    }
    static void Draw(TSurface& s) { DrawForPresenting(s); }

    static constexpr uint16_t kWidth = 120, kHeight = 100;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::unique_ptr<TXImagePutter> presenter;
};

TEST_F(XPresenterTest, PutsTheBoxFromSharedMemoryAndNothingElse) {
    TSurface s(kWidth, kHeight, kBackground);
    s.SetLender(presenter->Lender());
    ASSERT_EQ(presenter->Shares(), Sharing::kDescriptor);
    ASSERT_NE(s.LentMemory(), nullptr);
    EXPECT_TRUE(OurSegments().empty()) << "a System V segment beside the descriptor";
    presenter->Put(s, Rect(0, 0, kWidth, kHeight));
    presenter->Flush();
    ExpectShows(s, Rect(0, 0, kWidth, kHeight), "background");

    Draw(s);
    presenter->Put(s, Rect(20, 15, 65, 62));
    presenter->Flush();
    ExpectShows(s, Rect(20, 15, 65, 62), "the box");
    EXPECT_EQ(Shown(15, 15), Rgb(kBackground));  // drawn, not yet put
    EXPECT_EQ(Shown(70, 45), Rgb(kBackground));

    s.Resize(kWidth - 20, kHeight - 30);  // new memory; the old one let go
    presenter->Put(s, Rect(-10, -10, kWidth + 10, kHeight + 10));
    presenter->Flush();
    ExpectShows(s, Rect(0, 0, kWidth - 20, kHeight - 30), "after a resize");
    EXPECT_NE(s.LentMemory(), nullptr);
    EXPECT_TRUE(OurSegments().empty());
    ExpectNoErrors();
}

// Where only System V segments can be shared, a segment is used once the
// server has shown that it reads ours. A server in another IPC namespace
// that holds a segment of the same owner under the very id ours gets (the
// namespace's next id is set to it) attaches that one: it must not show.
TEST_F(XPresenterTest, SharesASystemVSegmentOnlyWhereTheServerReadsOurs) {
    if (geteuid() != 0) {
        const char* all = std::getenv("VELTRANO_REQUIRE_ALL");
        if (all != nullptr && std::string(all) == "1") FAIL() << "not root: no IPC namespace";
        GTEST_SKIP() << "not root, which making an IPC namespace takes";
    }
    {
        auto p = TXImagePutter::Create(c, window, Sharing::kSystemV);
        TSurface s(kWidth, kHeight, kBackground);
        s.SetLender(p->Lender());
        ASSERT_EQ(p->Shares(), Sharing::kSystemV);
        ASSERT_NE(s.LentMemory(), nullptr);
        const std::vector<Segment> ours = OurSegments();
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_TRUE(ours[0].mode & 01000) << "not marked for removal";
        Draw(s);
        PutAll(s, *p);
        ExpectShows(s, Rect(0, 0, kWidth, kHeight), "from the segment");
    }
    Sync();  // the server has let go of it too
    EXPECT_TRUE(OurSegments().empty());

    const size_t redBytes = size_t(kWidth) * kHeight * 4;
    const int red = shmget(IPC_PRIVATE, redBytes, IPC_CREAT | 0600);
    ASSERT_GE(red, 0);
    void* attached = shmat(red, nullptr, 0);
    ASSERT_NE(reinterpret_cast<intptr_t>(attached), -1);
    auto* words = static_cast<uint32_t*>(attached);
    for (size_t i = 0; i < redBytes / 4; ++i) words[i] = 0xFF0000;
    const int serverNamespace = open("/proc/self/ns/ipc", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(serverNamespace, 0);
    ASSERT_EQ(unshare(CLONE_NEWIPC), 0) << "needs root";
    const bool nextIdSet = WriteSetting("/proc/sys/kernel/shm_next_id", std::to_string(red));
    {
        auto p = TXImagePutter::Create(c, window, Sharing::kSystemV);
        TSurface s(kWidth, kHeight, kBackground);
        s.SetLender(p->Lender());
        std::ifstream next("/proc/sys/kernel/shm_next_id");
        int unused = 0;
        next >> unused;
        EXPECT_TRUE(nextIdSet);
        EXPECT_EQ(unused, -1) << "no segment was made at the server's red one's id";
        EXPECT_EQ(p->Shares(), Sharing::kNone);
        EXPECT_EQ(s.LentMemory(), nullptr);
        EXPECT_TRUE(OurSegments().empty()) << "a segment left behind";
        Draw(s);
        PutAll(s, *p);
        ExpectShows(s, Rect(0, 0, kWidth, kHeight), "through the connection");
    }
    EXPECT_EQ(setns(serverNamespace, CLONE_NEWIPC), 0);
    close(serverNamespace);
    shmdt(words);
    shmctl(red, IPC_RMID, nullptr);
    ExpectNoErrors();
}

TEST_F(XPresenterTest, PutsTheBoxThroughTheConnectionWithoutSharedMemory) {
    presenter = TXImagePutter::Create(c, window, Sharing::kNone);
    TSurface s(kWidth, kHeight, kBackground);
    s.SetLender(presenter->Lender());
    ASSERT_EQ(s.LentMemory(), nullptr);  // nothing to lend: its own memory
    EXPECT_FALSE(presenter->SharesMemory());
    presenter->Put(s, Rect(0, 0, kWidth, kHeight));
    Draw(s);
    presenter->Put(s, Rect(20, 15, 65, 62));
    presenter->Put(s, Rect(90, 50, 500, 500));  // cut to the surface
    presenter->Put(s, Rect(30, 30, 30, 40));    // empty
    presenter->Flush();
    ExpectShows(s, Rect(20, 15, 65, 62), "the box");
    ExpectShows(s, Rect(90, 50, kWidth, kHeight), "the cut box");
    EXPECT_EQ(Shown(15, 15), Rgb(kBackground));
    ExpectNoErrors();
}

// A surface smaller than its window, as one left short of memory is: the
// rest of the box shows the background colour, whatever was there before.
TEST_F(XPresenterTest, WhatLiesBeyondTheSurfaceShowsTheBackground) {
    for (Sharing way : {Sharing::kDescriptor, Sharing::kNone}) {
        SCOPED_TRACE(way == Sharing::kNone ? "through the connection" : "by descriptor");
        auto p = TXImagePutter::Create(c, window, way);
        TSurface s(kWidth, kHeight, kBackground);
        s.SetLender(p->Lender());
        s.FillRect({0x0000FF, bsSolid}, Rect(0, 0, kWidth, kHeight));
        PutAll(s, *p);
        ASSERT_EQ(Shown(kWidth - 1, kHeight - 1), 0xFF0000u);
        s.Resize(70, 40);
        s.SetBackground(0x00FF00);
        p->Put(s, Rect(-5, -5, kWidth + 5, kHeight + 5));
        PutAll(s, *p);
        ExpectShows(s, Rect(0, 0, 70, 40), "the surface");
        for (auto [x, y] : {std::pair{70, 0}, {kWidth - 1, 39}, {0, 40}, {kWidth - 1, kHeight - 1}})
            EXPECT_EQ(Shown(x, y), 0x00FF00u) << x << "," << y;
        ExpectNoErrors();
    }
}

}  // namespace
