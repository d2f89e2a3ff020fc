// SPDX-License-Identifier: MIT
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/Timers.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/ClientPresenter.h"
#include "platform/toolkit/DisplayServer.h"
#include "platform/toolkit/EndSignals.h"
#include "platform/toolkit/StartAhead.h"
#include "platform/toolkit/WindowDriver.h"
#include "platform/toolkit/x/XFrame.h"
#include "support/bmp_builder.h"
#include "support/qt_support.h"
#include "support/temp_dir.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QEventLoop>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ApplicationTitle, TakesTheFileNameCutAtTheFirstDotInLowerCase) {
    const struct {
        const char* exe;
        const char* title;
    } rows[] = {
        {"/usr/bin/veltrano", "veltrano"},
        {"/games/WHEEL.EXE", "Wheel"},
        {"spin.exe", "spin"},
        {"/x/Wheel.Demo.exe", "Wheel"},
        {"/dir.d/Name", "Name"},
        {"/x/rOLL", "roll"},
        {"/x/.hidden", ""},
        {"/x/Колесо.bin", "Колесо"},
    };
    for (const auto& row : rows) EXPECT_EQ(ApplicationTitle(row.exe), row.title) << row.exe;
}

TEST(BoxText, AddsAFullStopAfterCharactersAboveTheFullStop) {
    const struct {
        const char* message;
        const char* shown;
    } rows[] = {
        {"Stream read error", "Stream read error."},
        {"Ends.", "Ends."},
        {"Bang!", "Bang!"},
        {"", ""},
        {"Colon:", "Colon:."},
        {"Why?", "Why?."},
        {"(x)", "(x)"},
        {"dash-", "dash-"},
        {"blank ", "blank "},
        {"comma,", "comma,"},
        {"slash/", "slash/."},
        {"digit 7", "digit 7."},
        {"Круг", "Круг."},  // the last byte of a Cyrillic letter is above 0x2E
    };
    for (const auto& row : rows) EXPECT_EQ(BoxText(row.message), row.shown) << row.message;
}

TEST(Messages, FillTheSystemsTextTrimmed) {
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(MakeOSError(ENOMEM).Message(), "System Error.  Code: 12.\r\nCannot allocate memory");
    TempDir dir;
    EXPECT_EQ(MakeFOpenError("K0.bmp", ENOENT).Message(),
              "Cannot open file \"" + dir.Path().string() + "/K0.bmp\". No such file or directory");
    EXPECT_EQ(MakeFOpenError("/abs/K0.bmp", EISDIR).Message(),
              "Cannot open file \"/abs/K0.bmp\". Is a directory");
}

TEST(ReadableText, KeepsUtf8AndEscapesEveryOtherByte) {
    const struct {
        std::string bytes, shown;
    } rows[] = {
        {"/home/me/K0.bmp", "/home/me/K0.bmp"},
        {"/tmp/Колесо/€/\xF0\x9F\x8E\xA1", "/tmp/Колесо/€/\xF0\x9F\x8E\xA1"},  // up to 4 bytes
        {"a\xFF\xFE", "a\\xFF\\xFE"},
        {"\xD0", "\\xD0"},                             // cut short at the end
        {"\xD0/", "\\xD0/"},                           // cut short before another
        {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\x80x", "\\x80x"},                           // a lone continuation byte
        {"<i>&amp;</i>", "<i>&amp;</i>"},              // markup is just text
    };
    for (const auto& row : rows) EXPECT_EQ(ReadableText(row.bytes), row.shown) << row.shown;
}

TEST(AccessKeys, GoToTheFirstFreeDigitOrLatinLetter) {
    const struct {
        std::vector<std::string> captions;
        std::vector<int> keys;
    } rows[] = {
        {{"Действия", "Выход"}, {-1, -1}},
        {{"Круг", "Показать Круг[1]", "Крутить круг"}, {-1, 26, -1}},
        {{"Open", "Options", "opt"}, {0, 1, 2}},
        {{"Send", "&Save"}, {1, 1}},  // the own key S is taken first
        {{"a&&b"}, {0}},
    };
    for (const auto& row : rows) EXPECT_EQ(AccessKeys(row.captions), row.keys);
    EXPECT_EQ(CaptionWithAccessKey("Показать Круг[1]", 26), "Показать Круг[&1]");
    EXPECT_EQ(CaptionWithAccessKey("&Save", 1), "&Save");
    EXPECT_EQ(CaptionWithAccessKey("Выход", -1), "Выход");
}

// The start-up work ahead has a thread of its own, which it waits for as
// it ends; under a limit of address space it takes no thread (and its
// arena) from the toolkit.
TEST(StartAhead, RunsOnAThreadOfItsOwnWhereTheAddressSpaceHasRoom) {
    // Each case in a process started afresh: a child forked from this one,
    // whose other threads may hold locks at the fork, could wait forever on
    // one of them in the work's first allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        rlim_t limit;
        bool started;
    } cases[] = {
        {"no limit", RLIM_INFINITY, true},
        {"2 GiB", rlim_t(2) << 30, true},
        {"512 MiB", rlim_t(512) << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow takes terabytes of address space: under a
        // limit of gigabytes the sanitizer itself has no room to work.
        if (c.limit != RLIM_INFINITY) continue;
#endif
        EXPECT_EXIT(
            {
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                limit.rlim_cur = c.limit;
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
                {
                    const TStartAhead ahead;
                    if (ahead.Started() != c.started) _exit(2);
                }
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A teardown that never returns (the toolkit waiting at its end on a thread
// blocked on the display server) still ends the process, after the grace,
// as the program ended: with its status, or by Ctrl+C's own signal.
TEST(EndSignals, ATeardownThatHangsEndsAsTheProgramEnded) {
    const struct {
        int status, signal;
        std::function<bool(int)> ended;
    } cases[] = {
        {1, 0, testing::ExitedWithCode(1)},
        {0, SIGINT, testing::KilledBySignal(SIGINT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_EXIT(
            {
                TEndSignals::BoundTheEnd(c.status, c.signal);
                sleep(TEndSignals::kGraceSeconds + 5);  // the hang, bounded here
                _exit(9);
            },
            c.ended, "");
    }
    // Called off once the teardown is over.
    EXPECT_EXIT(
        {
            TEndSignals::BoundTheEnd(1, 0);
            TEndSignals::Ended();
            sleep(TEndSignals::kGraceSeconds + 1);
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
}

// Loading turns every failure into the platform's error with its exact text.
TEST(Bitmap, LoadErrorsAreThePlatformsAndLeaveThePictureAlone) {
    TempDir dir;
    dir.Write("good.bmp", SolidBmp(3, 2, 0x0000FF));
    dir.Write("empty.bmp", {});
    dir.Write("ten.bmp", std::vector<uint8_t>(10, 'B'));
    dir.Write("notbm.bmp", std::vector<uint8_t>(60, 'X'));
    BmpBytes huge;
    huge.FileHeader(54).InfoHeader(20000, 1, 24);
    dir.Write("huge.bmp", huge.bytes);
    std::filesystem::create_directory("dir.bmp");
    ASSERT_EQ(mkfifo("fifo.bmp", 0600), 0);
    const std::string cwd = dir.Path().string();

    const struct {
        const char* file;
        std::string className, message;
    } rows[] = {
        {"missing.bmp", "EFOpenError",
         "Cannot open file \"" + cwd + "/missing.bmp\". No such file or directory"},
        {"dir.bmp", "EFOpenError", "Cannot open file \"" + cwd + "/dir.bmp\". Is a directory"},
        {"fifo.bmp", "EFOpenError", "Cannot open file \"" + cwd + "/fifo.bmp\". Illegal seek"},
        {"ten.bmp", "EReadError", "Stream read error"},
        {"notbm.bmp", "EInvalidGraphic", "Bitmap image is not valid"},
        {"huge.bmp", "EOSError", "System Error.  Code: 12.\r\nCannot allocate memory"},
    };
    TBitmap bitmap;
    bitmap.LoadFromFile("good.bmp");
    for (const auto& row : rows) {
        try {
            bitmap.LoadFromFile(row.file);
            ADD_FAILURE() << row.file << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), row.className) << row.file;
            EXPECT_EQ(e.Message(), row.message) << row.file;
        }
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
    }
    bitmap.LoadFromFile("empty.bmp");  // no error, no change
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Pixels()[0], 0xFFFF0000u);

    TBitmap fresh;
    EXPECT_TRUE(fresh.Empty());
    fresh.LoadFromFile("empty.bmp");
    EXPECT_TRUE(fresh.Empty());
    EXPECT_EQ(fresh.Width(), 0);
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override { SetTimerSource(&timers); }
    void TearDown() override { SetTimerSource(nullptr); }
    ManualTimers timers;
};

TEST_F(TimerTest, FollowsEnabledWithoutRestartingThePeriod) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    timer.SetEnabled(false);
    timer.SetInterval(100);
    timer.Loaded();
    EXPECT_EQ(timers.starts, 0);
    timer.SetEnabled(true);
    ASSERT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.begin()->second.interval, 100u);
    timer.SetEnabled(true);  // the value it has: nothing happens
    EXPECT_EQ(timers.starts, 1);
    timers.Tick();
    timers.Tick();
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
    EXPECT_TRUE(timers.running.empty());
    timer.DeliverTick();  // a late one from the queue
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, NoSystemTimerLeavesItDisabledSoTheNextEnableAsksAgain) {
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.Loaded();
    timers.exhausted = true;
    try {
        timer.SetEnabled(true);
        ADD_FAILURE() << "no error";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Not enough timers available");
    }
    EXPECT_FALSE(timer.Enabled());
    timers.exhausted = false;
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timers.running.size(), 1u);
}

TEST_F(TimerTest, ShutdownStopsTicksForGood) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.Loaded();  // enabled by default
    ASSERT_EQ(timers.running.size(), 1u);
    timer.Shutdown();
    EXPECT_TRUE(timers.running.empty());
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    timer.DeliverTick();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timers.starts, 1);
}

// The system's timers tick from the event loop, also inside an exception box.
TEST(SystemTimer, TicksWhileAnExceptionBoxIsOpen) {
    BoxWatcher watcher;
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.Loaded();
    watcher.whileOpen = [&] {
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
    };
    ticks = 0;
    Application->ShowException(EReadError(msg::kReadError));
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_GE(ticks, 3);
    const BoxWatcher::Seen& box = watcher.seen[0];
    EXPECT_EQ(box.title, Application->Title);
    EXPECT_EQ(box.text, "Stream read error.");
    EXPECT_TRUE(box.critical);
    EXPECT_TRUE(box.applicationModal);
    EXPECT_EQ(box.buttons, 1);
}

TEST(ExceptionBox, TheSameErrorIsNotBoxedAgainWhileItsBoxIsOpen) {
    BoxWatcher watcher;
    int inner = 0;
    watcher.whileOpen = [&] {
        if (inner++ > 0) return;
        Application->ShowException(EOutOfResources(msg::kWindowDCError));  // same: skipped
    };
    Application->ShowException(EOutOfResources(msg::kWindowDCError));
    EXPECT_EQ(watcher.seen.size(), 1u);
    Application->ShowException(EOutOfResources(msg::kWindowDCError));  // closed: boxed again
    EXPECT_EQ(watcher.seen.size(), 2u);
    EXPECT_EQ(watcher.seen[1].text, "Error creating window device context.");
}

TEST(StartupError, IsBoxedAsAnApplicationErrorAndExitsWithOne) {
    BoxWatcher watcher;
    EXPECT_EQ(Application->RunProgram([] {}), 0);
    EXPECT_TRUE(watcher.seen.empty());
    EXPECT_EQ(Application->RunProgram([] { throw EOutOfResources("No window"); }), 1);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].title, "Application Error");
    const std::string& text = watcher.seen[0].text;
    const std::string head = "Exception EOutOfResources in module platform_tests at ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.find('\n')), "\nNo window.");
    EXPECT_EQ(text[text.find('\n') - 1], '.');
}

// A folder nested `levels` deep below the current one, made and entered one
// level at a time (the whole path can be longer than a path may be), and
// removed again the same way.
class Nested {
public:
    Nested(std::string name, int levels) : name_(std::move(name)) {
        for (; made_ < levels; ++made_) {
            if (mkdir(name_.c_str(), 0700) != 0) break;
            if (chdir(name_.c_str()) != 0) {
                rmdir(name_.c_str());
                break;
            }
        }
        EXPECT_EQ(made_, levels);
    }
    ~Nested() {
        for (; made_ > 0; --made_)
            if (chdir("..") != 0 || rmdir(name_.c_str()) != 0) break;
    }

private:
    std::string name_;
    int made_ = 0;
};

// Every box the platform shows, for paths as hostile as folder names get:
// the text is the failure table's message as plain text (a byte that is not
// UTF-8 as its escape), the box fits the screen with its OK button on it, and
// all of the text can be selected and is what assistive technology reads.
TEST(MessageBoxes, ShowPathsAsPlainTextAndFitTheScreen) {
    const struct {
        const char* what;
        std::string folder, shown;  // the folder's name, and as the box shows it
        int levels;
        bool startup;  // the "Application Error" box, else the exception box
    } rows[] = {
        {"markup", "a &amp; <i>b <img src=x.png> <a href=x>l",
         "a &amp; <i>b <img src=x.png> <a href=x>l", 1, false},
        {"not UTF-8", "caf\xE9 \xFF", "caf\\xE9 \\xFF", 1, false},
        {"very long", "d", "d", 3000, false},
        {"markup at start-up", "<b>bold <u>\xFF", "<b>bold <u>\\xFF", 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        Nested nested(row.folder, row.levels);
        std::string path = dir.Path().string(), shownPath = dir.Path().string();
        for (int i = 0; i < row.levels; ++i) path += "/" + row.folder, shownPath += "/" + row.shown;
        std::string message;
        try {
            TBitmap().LoadFromFile("K0.bmp");
        } catch (const Exception& e) {
            message = e.Message();
        }
        ASSERT_EQ(message, "Cannot open file \"" + path + "/K0.bmp\". No such file or directory");
        const std::string expected =
            "Cannot open file \"" + shownPath + "/K0.bmp\". No such file or directory.";

        BoxWatcher watcher;
        QString selected, accessible;
        QRect box, ok, screen;
        bool okFirst = false;
        watcher.inspect = [&](const BoxParts& parts) {
            box = parts.box->frameGeometry();
            ok = QRect(parts.ok->mapToGlobal(QPoint(0, 0)), parts.ok->size());
            screen = parts.box->screen()->availableGeometry();
            okFirst = parts.box->focusWidget() == parts.ok;  // Return answers at once
            if (!okFirst) return;
            QTest::keyClick(parts.ok, Qt::Key_Tab);  // on to the text
            if (parts.box->focusWidget() != parts.text) return;
            QTest::keyClick(parts.text, Qt::Key_A, Qt::ControlModifier);
            selected = parts.text->textCursor().selectedText();
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(parts.text);
            QAccessibleTextInterface* text = reader != nullptr ? reader->textInterface() : nullptr;
            if (text != nullptr) accessible = text->text(0, text->characterCount());
        };
        static std::string startupMessage;
        if (row.startup) {
            startupMessage = message;
            EXPECT_EQ(Application->RunProgram([] { throw EFOpenError(startupMessage); }), 1);
        } else {
            Application->ShowException(EFOpenError(message));
        }
        ASSERT_EQ(watcher.seen.size(), 1u);
        const std::string& shown = watcher.seen[0].text;
        if (row.startup) {
            EXPECT_EQ(shown.substr(0, shown.find(" in module ")), "Exception EFOpenError");
            EXPECT_EQ(shown.substr(shown.find('\n') + 1), expected);
        } else {
            EXPECT_EQ(shown, expected);
        }
        EXPECT_TRUE(okFirst);
        EXPECT_EQ(selected.replace(QChar::ParagraphSeparator, '\n').toStdString(), shown);
        EXPECT_EQ(accessible.toStdString(), shown);
        ASSERT_LE(screen.width(), 1024) << "ctest gives these tests a screen of 1024 x 768";
        ASSERT_LE(screen.height(), 768) << "ctest gives these tests a screen of 1024 x 768";
        EXPECT_TRUE(screen.contains(box)) << box.width() << "x" << box.height();
        EXPECT_TRUE(box.contains(ok));
    }
}

// In a deleted folder, the message names the folder as the system still
// knows it, marked as deleted.
TEST(Messages, NameADeletedCurrentFolderAsTheSystemStillKnowsIt) {
    TempDir dir;
    const std::filesystem::path gone = dir.Path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const std::string expected =
        "Cannot open file \"" + gone.string() + " (deleted)/K0.bmp\". No such file or directory";
    EXPECT_EQ(MakeFOpenError("K0.bmp", ENOENT).Message(), expected);
    try {
        TBitmap().LoadFromFile("K0.bmp");
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), expected);
    }
}

// The outer frame in device pixels is rounded once, half to even, whatever
// the scale; the client is what the frame leaves, and a frame that would
// leave nothing is no frame.
TEST(FramePlacement, ScalesOnceAndLeavesTheClientWhatTheFrameDoesNot) {
    const struct {
        double scale = 0;
        TDeviceRect outer;
    } scaled[] = {{1.0, {382, 177, 479, 355}},
                  {2.0, {764, 354, 958, 710}},
                  {1.5, {573, 266, 718, 532}},  // 265.5, 718.5 and 532.5 to even
                  {1.25, {478, 221, 599, 444}}};
    for (const auto& c : scaled) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(ScaledRect(382, 177, 479, 355, c.scale), c.outer);
    }
    const TDeviceRect outer = {764, 354, 958, 710};
    const struct {
        TFrameExtents frame;
        TDeviceRect client;
    } framed[] = {{{1, 1, 20, 5}, {765, 374, 956, 685}},
                  {{0, 0, 0, 0}, outer},
                  {{0, 0, 710, 0}, outer},    // taller than the window
                  {{479, 479, 0, 0}, outer},  // as wide
                  {{-478, 0, 0, 0}, outer}};  // a frame window without its size yet
    for (const auto& c : framed) {
        SCOPED_TRACE(c.frame.left);
        EXPECT_EQ(ClientRect(outer, c.frame), c.client);
    }
}

// A manager that publishes nothing: its frame is what its frame window's
// outside (border included) leaves around the client's inside; a client
// not inside it has no frame to tell.
TEST(FramePlacement, FrameFromTheWindowTree) {
    const struct {
        TDeviceRect frame, client;
        std::optional<TFrameExtents> extents;
    } cases[] = {{{382, 177, 479, 355}, {384, 206, 475, 324}, TFrameExtents{2, 2, 29, 2}},
                 {{382, 177, 479, 355}, {382, 177, 479, 355}, TFrameExtents{}},
                 {{382, 177, 479, 355}, {380, 206, 475, 324}, std::nullopt},   // left of it
                 {{382, 177, 479, 355}, {384, 206, 475, 400}, std::nullopt}};  // below it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client.x);
        EXPECT_EQ(FrameAround(c.frame, c.client), c.extents);
    }
}

// The toolkit's platform names: X by one, Wayland by every plugin of its
// family, anything else placed and framed by the toolkit.
TEST(DisplayServer, EachPlatformNameTellsItsServer) {
    using TKind = TDisplayServer::TKind;
    const struct {
        const char* platform;
        TKind server;
    } cases[] = {{"xcb", TKind::kX},
                 {"wayland", TKind::kWayland},
                 {"wayland-egl", TKind::kWayland},
                 {"offscreen", TKind::kOther},
                 {"minimal", TKind::kOther},
                 {"vnc", TKind::kOther},
                 {"", TKind::kOther}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(TDisplayServer::Of(QString::fromLatin1(c.platform)), c.server);
    }
}

// Offscreen, as these tests run: the toolkit frames the window and places it
// where it is told, and its client area is repainted by the toolkit.
TEST(WindowDriver, OffscreenTheToolkitPlacesFramesAndPaints) {
    ASSERT_EQ(TDisplayServer::Current(), TDisplayServer::TKind::kOther);
    QWidget window;
    const std::unique_ptr<TWindowDriver> driver = TDisplayServer::WindowDriver(window);
    EXPECT_FALSE(driver->Frame(true, true));
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    driver->PlaceOuter(QRect(31, 47, 333, 222));
    EXPECT_EQ(window.pos(), QPoint(31, 47));
    EXPECT_EQ(window.size(), QSize(333, 222));
    TSurface surface(50, 40, 0xFFFFFF);
    QWidget client(&window);
    EXPECT_EQ(driver->Presenter(client, surface), nullptr);
}

}  // namespace
