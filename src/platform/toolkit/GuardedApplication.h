// SPDX-License-Identifier: MIT
// The toolkit's application object, with errors that escape an event's
// handling reported instead of ending the program.
#pragma once

#include <QApplication>

#include <functional>
#include <string>

class TGuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    // Called within a catch for whatever escapes an event's handling; the
    // event loop goes on.
    static void SetErrorHandler(std::function<void()> handler);
    // Called for the toolkit's quit (the session manager's end of the
    // session among them) in place of the toolkit's own handling, which
    // would close the windows one by one.
    static void SetQuitHandler(std::function<void()> handler);
    bool notify(QObject* receiver, QEvent* event) override;
    // Runs `work` as an event's handling runs: what escapes it goes to the
    // error handler. For work the toolkit calls outside any event (its
    // event loop's signals), where an escaping error would end the program.
    static void Guard(const std::function<void()>& work);
    // Before the application object is made: the windows are drawn in memory
    // and shown from shared memory, so unless the user chose one the toolkit
    // gets no OpenGL integration and never loads an EGL or GLX vendor
    // library, Mesa or LLVM (tens of megabytes, and a slower start).
    static void RasterOnly();
    // The X display the toolkit opens, as the user named it (-display or
    // DISPLAY); empty for the default. Noted before the application object
    // is made, which takes the option away.
    static void SetXDisplayName(std::string name);
    static const std::string& XDisplayName();
    // Before the application object is made: without a session bus to
    // use, the toolkit's D-Bus library would start one of its own
    // (dbus-launch --autolaunch) that outlives the program; it gets none.
    // Assistive technology finds its own bus through the session's, or on
    // X through the root window, so it loses nothing by it.
    static void NoBusOfItsOwn();

protected:
    bool event(QEvent* event) override;
};
