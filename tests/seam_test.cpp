// SPDX-License-Identifier: MIT
// The class library's half of the seam, on the headless toolkit: what a
// form and the application object ask of the toolkit, and what they do
// with what it tells them; the changed boxes' merging.
#include "platform/Application.h"
#include "platform/ChangedBoxes.h"
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/Timers.h"
#include "platform/UserTexts.h"
#include "support/headless_toolkit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// A drop-down with two entries beside a plain command gives the tests both kinds of menu-bar item.
// Everything is set in the constructor, so it reaches the native window as part of its setup and
// not as later calls.
class Window final : public TForm {
public:
    explicit Window(TComponent* owner) : TForm(owner) {
        Caption = "Seam";
        auto* menu = new TMainMenu(this);
        file = new TMenuItem(this);
        file->Caption = "File";
        menu->Items->Add(file);
        // Both captions start with the same letter on purpose: the first takes O as its access
        // key, so the second has to move on to p.
        for (const char* caption : {"Open", "Open again"}) {
            auto* item = new TMenuItem(this);
            item->Caption = caption;
            file->Add(item);
        }
        quit = new TMenuItem(this);
        quit->Caption = "&Quit";
        menu->Items->Add(quit);
        Menu = menu;
        // The arguments are left, top, width and height, so the outer rectangle is (10, 20, 310,
        // 220).
        SetBounds(10, 20, 300, 200);
    }
    TMenuItem* file;
    TMenuItem* quit;
};

class SeamTest : public testing::Test {
protected:
    // The headless toolkit's state outlives a test. A hook left behind would refer to locals of a
    // test that has ended, and old boxes would spoil the counts.
    void SetUp() override {
        Headless().boxes.clear();
        Headless().whileBoxOpen = nullptr;
        Headless().boxesClosed = 0;
        Headless().unreachable.clear();
    }
    // For tests with exactly one form; the one with two forms indexes the window list itself.
    THeadlessWindow& Native() {
        EXPECT_EQ(Headless().windows.size(), 1u);
        return *Headless().windows.back();
    }
    // Arguments as main() gets them: one name of ten characters plus its terminator, then a null
    // pointer. The name comes back in the messages the Execute tests check.
    int argc = 1;
    char name[11] = "seam_tests";
    char* argv[2] = {name, nullptr};
};

TEST_F(SeamTest, AFormsWindowStartsWithItsCaptionMenuColourAndPlace) {
    TApplication application(argc, argv);
    EXPECT_TRUE(Headless().started);
    Window* form = nullptr;
    application.CreateForm(form);
    const TWindowSetup& setup = Native().setup;
    EXPECT_EQ(setup.caption, "Seam");
    EXPECT_EQ(setup.colour, 0xF0F0F0);
    EXPECT_EQ(setup.outer, Rect(10, 20, 310, 220));
    // The access keys as the menu bar shows them: the own one kept, the
    // others the first letter no sibling has.
    ASSERT_EQ(setup.menu.size(), 2u);
    EXPECT_EQ(setup.menu[0].caption, "&File");
    EXPECT_EQ(setup.menu[1].caption, "&Quit");
    // The command is there although no OnClick is set yet; a handler assigned after the form's
    // creation is still found.
    EXPECT_FALSE(setup.menu[1].command == nullptr);
    ASSERT_EQ(setup.menu[0].items.size(), 2u);
    EXPECT_EQ(setup.menu[0].items[0].caption, "&Open");
    EXPECT_EQ(setup.menu[0].items[1].caption, "O&pen again");
    EXPECT_TRUE(Native().calls.empty()) << "everything in the setup, hidden";
    EXPECT_FALSE(form->Visible());
    application.DestroyForms();
    EXPECT_TRUE(Headless().windows.empty());
}

TEST_F(SeamTest, TheFormsRequestsReachItsWindow) {
    TApplication application(argc, argv);
    Window* form = nullptr;
    application.CreateForm(form);
    THeadlessWindow& w = Native();
    form->SetBounds(5, 6, 100, 200);
    const int32_t clientHeight = form->ClientHeight();
    EXPECT_EQ(clientHeight, 200 - 2 * THeadlessWindow::kFrame - THeadlessWindow::kMenuBar);
    // The toolkit is asked for both sides at once, so the form must pass its current height along
    // with the new width.
    form->SetClientWidth(50);
    EXPECT_EQ(form->ClientWidth(), 50);
    EXPECT_EQ(form->ClientHeight(), clientHeight) << "the height stays";
    form->SetClientHeight(70);
    form->SetColor(0x123456);
    // Setting the state makes no request of its own; it only decides how the following Show is
    // made.
    form->WindowState = wsMaximized;
    form->Show();
    EXPECT_TRUE(form->Visible());
    form->Hide();
    EXPECT_FALSE(form->Visible());
    // The whole list is compared in order, so an extra, missing or swapped request fails too. The
    // colour is recorded in decimal: 0x123456 is 1193046.
    EXPECT_EQ(w.calls,
              (std::vector<std::string>{
                  "PlaceOuter 5,6,105,206", "SetClientSize 50," + std::to_string(clientHeight),
                  "SetClientSize 50,70", "SetClientColour 1193046", "Show maximized", "Hide"}));
    // The new colour must also reach what later drawing uses, the canvas brush and the surface's
    // background, or repainted parts would keep the old one.
    EXPECT_EQ(form->Canvas()->Brush.Color, 0x123456);
    EXPECT_EQ(form->ClientSurface()->Background(), 0x123456);
}

TEST_F(SeamTest, ACommandRunsItsItemAndAnErrorIsBoxedOnceWhileItsBoxIsOpen) {
    TApplication application(argc, argv);
    Window* form = nullptr;
    application.CreateForm(form);
    int clicks = 0;
    std::string error = "Broken";
    form->quit->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, form->quit);
        ++clicks;
        throw Exception(error);
    };
    // The handler's exception does not come out of this call: it ends in a box. That is why the
    // calls below need no catch.
    const std::function<void()> command = Native().setup.menu[1].command;
    int inside = 0;
    // The hook runs inside the box, so it nests. The outer command is click 1 and opens "Broken";
    // the hook's first call is click 2 and opens nothing; "Other" is click 3 and opens the second
    // box, whose own hook run has inside at 2 and does nothing.
    Headless().whileBoxOpen = [&] {
        // The same error again while its box is open is not boxed again;
        // another one is.
        if (++inside == 1) command();
        // Still 1 only if the repeated error opened no box, since a box would have run this hook
        // again and raised the count.
        if (inside == 1) {
            error = "Other";
            command();
        }
    };
    command();
    EXPECT_EQ(clicks, 3);
    ASSERT_EQ(Headless().boxes.size(), 2u);
    // The box text gains the full stop that the exception's message lacks.
    EXPECT_EQ(Headless().boxes[0].text, "Broken.");
    EXPECT_EQ(Headless().boxes[1].text, "Other.");
    EXPECT_EQ(Headless().boxes[0].caption, application.Title);
    EXPECT_TRUE(Headless().boxes[0].owned);
}

TEST_F(SeamTest, BoxedTextFromOutsideIsMadeReadableFirst) {
    TApplication application(argc, argv);
    // The byte 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte, which "x" is not.
    // Each bad byte becomes a visible escape of four characters, while the valid "x" after it
    // stays.
    application.Title = "t\xFF";
    application.ShowException(
        Exception("no \xC3"
                  "x"));
    ASSERT_EQ(Headless().boxes.size(), 1u);
    EXPECT_EQ(Headless().boxes[0].caption, "t\\xFF");
    EXPECT_EQ(Headless().boxes[0].text, "no \\xC3x.");
}

TEST_F(SeamTest, TheCloseBoxOfTheMainFormEndsTheRun) {
    TApplication application(argc, argv);
    Window* form = nullptr;
    application.CreateForm(form);
    THeadlessWindow& w = Native();
    // Queued, because Run would otherwise have nothing to end it: the close arrives once the loop
    // is going. The test never shows the form, so the first recorded call proves that Run does.
    Headless().Post([&] { w.setup.onClose(); });
    application.Run();
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(w.calls.front(), "Show normal");
    EXPECT_TRUE(w.visible) << "the shutdown sequence hides it, not the close box";
}

TEST_F(SeamTest, TheCloseBoxOfAnotherFormHidesItAndTheRunGoesOn) {
    TApplication application(argc, argv);
    Window* main = nullptr;
    Window* other = nullptr;
    application.CreateForm(main);
    application.CreateForm(other);
    ASSERT_EQ(Headless().windows.size(), 2u);
    other->Show();
    // Windows are listed in order of creation, so index 1 belongs to the second form. The main
    // form is the one created first.
    Headless().windows[1]->setup.onClose();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(application.Terminated());
    EXPECT_EQ(application.MainForm(), main);
}

TEST_F(SeamTest, TheSessionsEndOrASignalEndsTheRunAndClosesOpenBoxes) {
    struct Case {
        int signal, endSignal;
    };
    // Signal 0 is the session's end without a signal. Only SIGINT is remembered in EndSignal; the
    // other two end the run and leave it 0.
    for (const Case& c : {Case{0, 0}, Case{SIGTERM, 0}, Case{SIGHUP, 0}, Case{SIGINT, SIGINT}}) {
        SCOPED_TRACE(c.signal);
        // SetUp runs once for the whole test, not for each case, so the count has to be reset
        // here.
        Headless().boxesClosed = 0;
        // A new application for each case, since termination by one case would make the next one's
        // check pass by itself.
        TApplication application(argc, argv);
        Headless().hooks.onEnd(c.signal);
        EXPECT_TRUE(application.Terminated());
        // No box is open here: the count is of requests to close them.
        EXPECT_EQ(Headless().boxesClosed, 1);
        EXPECT_EQ(application.EndSignal(), c.endSignal);
    }
}

TEST_F(SeamTest, AWindowShortOfMemoryIsBoxed) {
    TApplication application(argc, argv);
    Window* form = nullptr;
    application.CreateForm(form);
    Native().setup.onShortOfMemory();
    ASSERT_EQ(Headless().boxes.size(), 1u);
    EXPECT_EQ(Headless().boxes[0].text, BoxText(msg::kOutOfResources));
}

TEST_F(SeamTest, TimersTickFromTheToolkitsSource) {
    TApplication application(argc, argv);
    TTimer timer(nullptr);
    timer.SetInterval(100);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    // The timer has no owner, so the test calls Loaded itself, after the interval and handler are
    // set. It is enabled by default, so one source timer must now exist.
    timer.Loaded();
    ASSERT_EQ(Headless().timers.size(), 1u);
    // Delivered by hand, so the test never waits for the 100 ms.
    Headless().timers.begin()->second->DeliverTick();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
    EXPECT_TRUE(Headless().timers.empty());
}

TEST_F(SeamTest, NoDisplayIsAMessageWithoutStarting) {
    // The quotes belong to the value and appear in the message as they stand.
    Headless().unreachable = "\":9\"";
    testing::internal::CaptureStderr();
    const int code = TApplication::Execute(
        argc, argv, [] { FAIL() << "started"; }, "org.test");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Format(msg::kNoDisplayFormat, "seam_tests", "\":9\"") + "\n");
    EXPECT_FALSE(Headless().started);
}

TEST_F(SeamTest, AStartUpFailureIsTheApplicationErrorBoxOfNoWindow) {
    // SetUp does not clear this one; an old value could satisfy the last check.
    Headless().desktopEntry.clear();
    const int code = TApplication::Execute(
        argc, argv, [] { throw EInvalidGraphic(msg::kInvalidImage); }, "org.test.Seam");
    EXPECT_EQ(code, 1);
    ASSERT_EQ(Headless().boxes.size(), 1u);
    EXPECT_EQ(Headless().boxes[0].caption, msg::kApplicationErrorCaption);
    // No form was created before the failure, so the box has no window to belong to.
    EXPECT_FALSE(Headless().boxes[0].owned);
    EXPECT_NE(Headless().boxes[0].text.find("Exception EInvalidGraphic in module seam_tests"),
              std::string::npos)
        << Headless().boxes[0].text;
    EXPECT_FALSE(Headless().started) << "stopped again";
    EXPECT_EQ(Headless().desktopEntry, "org.test.Seam");
}

TEST(ChangedBoxes, ChangesCloseTogetherShareABoxFarOnesDoNot) {
    struct Case {
        std::vector<TRect> added;
        std::vector<TRect> boxes;
    };
    // Worked areas: the second case joins 200 pixels into 400, well within the slack. In the
    // third, joining the first two would take 210 x 210 = 44100 for 200 covered. The large boxes
    // cover 20000 together, so up to 30000 is allowed: 100 x 500 is too much, 100 x 240 = 24000 is
    // not.
    const Case cases[] = {
        // Side by side: one box.
        {{Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, {Rect(0, 0, 20, 10)}},
        // Apart, but within the 1024 pixels of slack.
        {{Rect(0, 0, 10, 10), Rect(30, 0, 40, 10)}, {Rect(0, 0, 40, 10)}},
        // Far apart: two boxes, and a third change joins the first it fits.
        {{Rect(0, 0, 10, 10), Rect(200, 200, 210, 210), Rect(205, 205, 220, 220)},
         {Rect(0, 0, 10, 10), Rect(200, 200, 220, 220)}},
        // Large boxes grow by at most half as much again as both cover.
        {{Rect(0, 0, 100, 100), Rect(0, 400, 100, 500)},
         {Rect(0, 0, 100, 100), Rect(0, 400, 100, 500)}},
        {{Rect(0, 0, 100, 100), Rect(0, 140, 100, 240)}, {Rect(0, 0, 100, 240)}},
        // An empty change changes nothing.
        {{Rect(5, 5, 5, 20), Rect(0, 0, 10, 10), Rect(300, 300, 300, 300)}, {Rect(0, 0, 10, 10)}},
    };
    for (const Case& c : cases) {
        TChangedBoxes boxes;
        for (const TRect& r : c.added) boxes.Add(r);
        std::vector<TRect> got = boxes.Boxes();
        // Asserted, since the loop below indexes both lists. Boxes are compared in order, so their
        // sequence is part of the result.
        ASSERT_EQ(got.size(), c.boxes.size()) << "case " << (&c - cases);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.boxes[i]) << "case " << (&c - cases);
    }
}

TEST(ChangedBoxes, TheSurfaceGathersOnlyOnceAskedAndTellsTheBoxThatTookEachChange) {
    TSurface surface(100, 100, 0xFFFFFF);
    surface.FillRect({0, bsSolid}, Rect(0, 0, 10, 10));
    EXPECT_TRUE(surface.Changes().Empty());
    std::vector<TRect> told;
    surface.GatherChanges([&](const TRect& box) { told.push_back(box); });
    // The first fill is cut to the surface before it is told, so -5 becomes 0. The second touches
    // it and joins its box; the listener gets the grown box, not the 10 pixels just filled.
    surface.FillRect({0, bsSolid}, Rect(-5, 0, 10, 10));
    surface.FillRect({0, bsSolid}, Rect(10, 0, 20, 10));
    EXPECT_EQ(told, (std::vector<TRect>{Rect(0, 0, 10, 10), Rect(0, 0, 20, 10)}));
    EXPECT_EQ(surface.Changes().Boxes(), std::vector<TRect>{Rect(0, 0, 20, 10)});
}

}  // namespace
