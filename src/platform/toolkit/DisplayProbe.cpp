// SPDX-License-Identifier: MIT
// Reaching the display Qt would use, before Qt tries.
#include "platform/toolkit/DisplayProbe.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/wayland/WaylandReach.h"
#include "platform/toolkit/x/XReach.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const char* Env(const char* name) { return std::getenv(name); }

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
    TXReach::Close(xConnection_);
    xConnection_ = nullptr;
}

std::string TDisplayProbe::Unreachable() {
    note_.clear();
    using XReach = TXReach::TResult;
    XReach x = XReach::kNone;
    bool xTried = false;
    int xScreen = 0;
    if (!platformGiven_ && TWaylandReach::Around() && !xDisplay_.empty()) {
        x = TXReach::Reach(xDisplay_, kAnswerSeconds, xScreen, xConnection_);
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
        if (TWaylandReach::Around()) servers.push_back("wayland");
        servers.push_back("xcb");
    }
    std::vector<std::string> tried;
    for (const std::string& server : servers) {
        const std::string name = server == "xcb" ? xDisplay_ : TWaylandReach::Name();
        if (name.empty()) continue;
        int screen = xScreen;
        // An X server that did not answer is not waited for twice.
        const XReach reach =
            server == "xcb" ? (xTried && name == xDisplay_
                                   ? x
                                   : TXReach::Reach(name, kAnswerSeconds, screen, xConnection_))
                            : (TWaylandReach::Reachable(name) ? XReach::kReached : XReach::kNone);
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
