// SPDX-License-Identifier: MIT
// Reaching the display Qt would use, before Qt tries.
#include "platform/toolkit/DisplayProbe.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const char* Env(const char* name) { return std::getenv(name); }

bool WaylandSession() {
    const char* session = Env("XDG_SESSION_TYPE");
    return session != nullptr && std::strcmp(session, "wayland") == 0;
}

// The Wayland library's own default when none is named.
std::string WaylandName() {
    const char* name = Env("WAYLAND_DISPLAY");
    return name != nullptr ? name : "wayland-0";
}

bool XReachable(const std::string& name) {
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

// A Wayland display is a socket, by its path or by its name in the
// user's runtime folder.
bool WaylandReachable(const std::string& name) {
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = Env("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == 0) return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reached =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}

}  // namespace

TDisplayProbe::TDisplayProbe(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
        if (arg == "-platform") platform_ = argv[i + 1], platformGiven_ = true;
        if (arg == "-display") xDisplay_ = argv[i + 1], xDisplayGiven_ = true;
    }
    if (!platformGiven_ && Env("QT_QPA_PLATFORM") != nullptr && *Env("QT_QPA_PLATFORM") != 0)
        platform_ = Env("QT_QPA_PLATFORM"), platformGiven_ = true;
    if (!xDisplayGiven_ && Env("DISPLAY") != nullptr) xDisplay_ = Env("DISPLAY");
}

std::string TDisplayProbe::Unreachable() {
    if (!platformGiven_ && (Env("WAYLAND_DISPLAY") != nullptr || WaylandSession()) &&
        !xDisplay_.empty() && XReachable(xDisplay_)) {
        chosen_ = "xcb";
        return std::string();
    }
    std::vector<std::string> servers;
    if (platformGiven_) {
        size_t from = 0;
        for (;;) {
            size_t end = platform_.find(';', from);
            std::string name = platform_.substr(from, end - from);
            name = name.substr(0, name.find(':'));
            if (name == "xcb" || name.rfind("wayland", 0) == 0)
                servers.push_back(name == "xcb" ? "xcb" : "wayland");
            else if (!name.empty())
                return std::string();  // not ours to judge
            if (end == std::string::npos) break;
            from = end + 1;
        }
    } else {
        if (Env("WAYLAND_DISPLAY") != nullptr || WaylandSession()) servers.push_back("wayland");
        servers.push_back("xcb");
    }
    std::vector<std::string> tried;
    for (const std::string& server : servers) {
        const std::string name = server == "xcb" ? xDisplay_ : WaylandName();
        if (name.empty()) continue;
        if (server == "xcb" ? XReachable(name) : WaylandReachable(name)) return std::string();
        tried.push_back(Format(msg::kDisplayNameFormat, ReadableText(name).c_str()));
    }
    if (tried.empty()) return msg::kNoDisplaySet;
    std::string names = tried[0];
    for (size_t i = 1; i < tried.size(); ++i) names += msg::kDisplayNamesJoin + tried[i];
    return names;
}
