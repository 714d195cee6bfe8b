// SPDX-License-Identifier: MIT
#include "platform/qt/qt_display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Empty when the X server at DISPLAY answers and has the screen DISPLAY names.
std::string XDisplayProblem() {
    if (!Set("DISPLAY")) {
        return "cannot open the display: DISPLAY is not set";
    }
    const std::string display = std::getenv("DISPLAY");
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        return "cannot open the display: the X server at DISPLAY=" + display + " has no screen " +
               std::to_string(screen);
    }
    if (error != 0) {
        return "cannot open the display: no X server answers at DISPLAY=" + display;
    }
    return std::string();
}

// The one platform QT_QPA_PLATFORM names, without its options: "xcb" for "xcb:nograb". Empty
// for a list, which Qt tries in turn.
std::string RequestedPlatform() {
    const std::string requested = std::getenv("QT_QPA_PLATFORM");
    if (requested.find(';') != std::string::npos) {
        return std::string();
    }
    return requested.substr(0, requested.find(':'));
}

bool WaylandSocketReachable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string path = display;
    if (display[0] != '/') {
        if (!Set("XDG_RUNTIME_DIR")) {
            return false;
        }
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + display;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool reachable =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return reachable;
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList(QStringList{"libqwayland*"}, QDir::Files).isEmpty();
}

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Qt's messages while it opens its platform, kept back so that a failure is told in one line.
std::mutex heldLock;
std::vector<HeldMessage> heldMessages;

// What Qt said about its platforms names the cause ("Could not find the Qt platform plugin
// \"bogus\""), for each one it tried; failing that, the first line of its final message.
QString FailureReason(const QString& fatal) {
    QStringList said;
    for (const HeldMessage& message : heldMessages) {
        if (message.category.startsWith("qt.qpa")) {
            said.append(message.text.simplified());
        }
    }
    return said.isEmpty() ? fatal.section(QLatin1Char('\n'), 0, 0).simplified()
                          : said.join(QLatin1String("; "));
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard<std::mutex> guard(heldLock);
    if (type == QtFatalMsg) {
        // Qt aborts when this returns; nothing has been set up that needs an orderly end.
        std::fprintf(stderr, "corvane: cannot open the display: %s\n",
                     FailureReason(text).toLocal8Bit().constData());
        std::fflush(stderr);
        _exit(1);
    }
    heldMessages.push_back({type, QByteArray(context.category), text});
}

}  // namespace

std::string QtDisplayProblem() {
    // Other chosen platforms fail, if they do, inside Qt's start, which catches them.
    if (Set("QT_QPA_PLATFORM")) {
        return RequestedPlatform() == "xcb" ? XDisplayProblem() : std::string();
    }
    if (Set("WAYLAND_DISPLAY") && WaylandSocketReachable() && WaylandPluginInstalled()) {
        return std::string();
    }
    if (!Set("DISPLAY") && Set("WAYLAND_DISPLAY")) {
        // Debian ships Qt's Wayland plugin in a package of its own, which a Qt program's
        // dependencies do not bring: name it where it is what is missing.
        const char* remedy = WaylandPluginInstalled() ? "" : " (install qt6-wayland)";
        return std::string("cannot open the display: the Wayland display cannot be used") + remedy +
               " and DISPLAY is not set";
    }
    const std::string problem = XDisplayProblem();
    if (!problem.empty()) {
        return problem;
    }
    // A Wayland session may send Qt to a Wayland platform it cannot use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::string();
}

QApplication* QtStartApplication(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    QApplication* application = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> guard(heldLock);
        held.swap(heldMessages);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}
