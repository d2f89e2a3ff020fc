// SPDX-License-Identifier: MIT
// Reaching the display Qt would use, before Qt tries.
#include "platform/toolkit/DisplayProbe.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// How the display was reached: not at all, a server without the screen the
// name asks for (":0.7" on a one-screen server), no answer in time (a
// stopped server, or one that stopped answering), or as the toolkit needs it.
enum class XReach { kNone, kNoScreen, kNoAnswer, kReached };

// xcb_connect waits for the server's answer without a limit. It runs on a
// thread of its own, which is left behind when the answer is late: it
// closes what it got once the answer comes, if ever.
xcb_connection_t* ConnectInTime(const std::string& name, int& screen) {
    struct Attempt {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false, abandoned = false;
        xcb_connection_t* connection = nullptr;
        int screen = 0;
    };
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread([attempt, name] {
            int number = 0;
            xcb_connection_t* connection = xcb_connect(name.c_str(), &number);
            std::lock_guard<std::mutex> hold(attempt->lock);
            if (attempt->abandoned) {
                xcb_disconnect(connection);
                return;
            }
            attempt->connection = connection;
            attempt->screen = number;
            attempt->finished = true;
            attempt->done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (an address-space limit): the wait as it was.
        return xcb_connect(name.c_str(), &screen);
    }
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->done.wait_for(hold, std::chrono::seconds(TDisplayProbe::kAnswerSeconds),
                                [&] { return attempt->finished; })) {
        attempt->abandoned = true;
        return nullptr;
    }
    screen = attempt->screen;
    return attempt->connection;
}

// A reached connection is handed to `kept`, not closed.
XReach XReachable(const std::string& name, int& screen, void*& kept) {
    screen = 0;
    xcb_connection_t* connection = ConnectInTime(name, screen);
    if (connection == nullptr) return XReach::kNoAnswer;
    XReach reach = XReach::kNone;
    const int error = xcb_connection_has_error(connection);
    if (error == 0)
        reach = screen >= 0 && screen < xcb_setup_roots_length(xcb_get_setup(connection))
                    ? XReach::kReached
                    : XReach::kNoScreen;
    else if (error == XCB_CONN_CLOSED_INVALID_SCREEN)
        reach = XReach::kNoScreen;
    if (reach == XReach::kReached) {
        kept = connection;
    } else {
        xcb_disconnect(connection);
    }
    return reach;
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

// The names the platform plugins give themselves in their metadata, as
// the toolkit reads them: those in the folder named for the run (no
// "platforms" below it) and in each library folder's "platforms". Read from
// the files, none of them loaded.
QStringList PlatformKeys(const QString& pluginPath) {
    QStringList folders;
    if (!pluginPath.isEmpty()) folders << pluginPath;
    for (const QString& library : QCoreApplication::libraryPaths())
        folders << library + QLatin1String("/platforms");
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.absoluteFilePath(file)).metaData();
            if (!meta.value(QLatin1String("IID"))
                     .toString()
                     .startsWith(
                         QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegrationFactory")))
                continue;
            for (const QJsonValue key : meta.value(QLatin1String("MetaData"))
                                            .toObject()
                                            .value(QLatin1String("Keys"))
                                            .toArray())
                keys << key.toString();
        }
    }
    return keys;
}

}  // namespace

TDisplayProbe::TDisplayProbe(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
        if (arg == "-platform") platform_ = argv[i + 1], platformGiven_ = true;
        if (arg == "-display") xDisplay_ = argv[i + 1], xDisplayGiven_ = true;
        if (arg == "-platformpluginpath") pluginPath_ = argv[i + 1];
    }
    if (pluginPath_.empty() && Env("QT_QPA_PLATFORM_PLUGIN_PATH") != nullptr)
        pluginPath_ = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformGiven_ && Env("QT_QPA_PLATFORM") != nullptr && *Env("QT_QPA_PLATFORM") != 0)
        platform_ = Env("QT_QPA_PLATFORM"), platformGiven_ = true;
    if (!xDisplayGiven_ && Env("DISPLAY") != nullptr) xDisplay_ = Env("DISPLAY");
}

TDisplayProbe::~TDisplayProbe() { Close(); }

void TDisplayProbe::Close() {
    if (xConnection_ != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(xConnection_));
    xConnection_ = nullptr;
}

std::string TDisplayProbe::Unreachable() {
    note_.clear();
    XReach x = XReach::kNone;
    bool xTried = false;
    int xScreen = 0;
    if (!platformGiven_ && (Env("WAYLAND_DISPLAY") != nullptr || WaylandSession()) &&
        !xDisplay_.empty()) {
        x = XReachable(xDisplay_, xScreen, xConnection_);
        xTried = true;
        if (x == XReach::kReached) {
            chosen_ = "xcb";
            return std::string();
        }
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
        int screen = xScreen;
        // An X server that did not answer is not waited for twice.
        const XReach reach =
            server == "xcb"
                ? (xTried && name == xDisplay_ ? x : XReachable(name, screen, xConnection_))
                : (WaylandReachable(name) ? XReach::kReached : XReach::kNone);
        if (reach == XReach::kReached) {
            // The X server of a Wayland session that did not answer: the
            // compositor's own protocol instead, said once.
            if (server != "xcb" && x == XReach::kNoAnswer) {
                chosen_ = "wayland";
                note_ = Format(msg::kDisplayInsteadFormat, ReadableText(xDisplay_).c_str(),
                               kAnswerSeconds, ReadableText(name).c_str());
            }
            return std::string();
        }
        const std::string readable = ReadableText(name);
        tried.push_back(reach == XReach::kNoScreen
                            ? Format(msg::kDisplayNoScreenFormat, readable.c_str(), screen)
                        : reach == XReach::kNoAnswer
                            ? Format(msg::kDisplayNoAnswerFormat, readable.c_str(), kAnswerSeconds)
                            : Format(msg::kDisplayNameFormat, readable.c_str()));
    }
    if (tried.empty()) return msg::kNoDisplaySet;
    std::string names = tried[0];
    for (size_t i = 1; i < tried.size(); ++i) names += msg::kDisplayNamesJoin + tried[i];
    return names;
}

// The toolkit's own reading: the first name of the list (";") that names a
// platform plugin, compared as the toolkit compares, without its options
// (":"); an empty list is the toolkit's default.
std::string TDisplayProbe::UnknownPlatform(const std::string& program) const {
    if (!platformGiven_) return std::string();
    const QStringList keys = PlatformKeys(QString::fromLocal8Bit(pluginPath_.c_str()));
    std::vector<std::string> named;
    for (const QString& entry :
         QString::fromLocal8Bit(platform_.c_str()).split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0);
        if (keys.contains(name, Qt::CaseInsensitive)) return std::string();
        named.push_back(Format(msg::kDisplayNameFormat, ReadableText(name.toStdString()).c_str()));
    }
    if (named.empty()) return std::string();
    std::string names = named[0];
    for (size_t i = 1; i < named.size(); ++i) names += msg::kDisplayNamesJoin + named[i];
    QStringList sorted = keys;
    sorted.removeDuplicates();
    sorted.sort();
    return Format(msg::kUnknownPlatformFormat, program.c_str(), names.c_str(),
                  sorted.join(QLatin1String(msg::kPlatformNamesJoin)).toStdString().c_str());
}

// A number the toolkit would take as its scale factor, and that cannot
// work: zero, below it, not a number, infinite. What is no number at all the
// toolkit leaves aside, and so does this.
std::string TDisplayProbe::BadScaleFactor(const std::string& program) {
    const char* value = Env("QT_SCALE_FACTOR");
    if (value == nullptr) return std::string();
    bool number = false;
    const double factor = QByteArray(value).toDouble(&number);
    if (!number || (std::isfinite(factor) && factor > 0)) return std::string();
    return Format(msg::kBadScaleFactorFormat, program.c_str(), ReadableText(value).c_str());
}

std::string TDisplayProbe::Refusal(const std::string& program) {
    std::string line = BadScaleFactor(program);
    if (line.empty()) line = UnknownPlatform(program);
    if (!line.empty()) return line;
    const std::string unreachable = Unreachable();
    if (unreachable.empty()) return std::string();
    return Format(msg::kNoDisplayFormat, program.c_str(), unreachable.c_str());
}
