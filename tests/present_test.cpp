// SPDX-License-Identifier: MIT
// The X presenter against a real X server: what it puts is what the window
// then shows, from shared memory and through the connection alike. Run in
// an X server of its own (tests/e2e/in_xvfb.py).
#include "platform/Surface.h"
#include "platform/toolkit/XImagePut.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr TColor kBackground = 13421772;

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
    // Something on the surface in every part that the boxes below meet.
    static void Draw(TSurface& s) {
        s.FillRect({0x0000FF, bsSolid}, Rect(10, 10, 70, 50));
        uint32_t picture[30 * 20];
        for (int i = 0; i < 30 * 20; ++i) picture[i] = uint32_t(0x010203 * (i % 40));
        s.Copy(50, 40, 30, 20, picture);
        s.Line({43520, 2, psSolid, pmCopy}, {0, 95}, {119, 60});
    }

    static constexpr uint16_t kWidth = 120, kHeight = 100;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::unique_ptr<TXImagePutter> presenter;
};

TEST_F(XPresenterTest, PutsTheBoxFromSharedMemoryAndNothingElse) {
    TSurface s(kWidth, kHeight, kBackground);
    s.SetLender(presenter->Lender());
    ASSERT_TRUE(presenter->SharesMemory());
    ASSERT_NE(s.LentMemory(), nullptr);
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
    ExpectNoErrors();
}

TEST_F(XPresenterTest, PutsTheBoxThroughTheConnectionWithoutSharedMemory) {
    TSurface s(kWidth, kHeight, kBackground);  // its own memory
    ASSERT_EQ(s.LentMemory(), nullptr);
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

}  // namespace
