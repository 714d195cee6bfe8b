#include "platform/qt/qt_display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool XServerReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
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

}  // namespace

std::string QtDisplayProblem() {
    if (Set("QT_QPA_PLATFORM")) {
        return std::string();
    }
    if (Set("WAYLAND_DISPLAY") && WaylandSocketReachable() && WaylandPluginInstalled()) {
        return std::string();
    }
    if (!Set("DISPLAY")) {
        return Set("WAYLAND_DISPLAY")
                   ? "cannot open the display: the Wayland display cannot be used and DISPLAY "
                     "is not set"
                   : "cannot open the display: DISPLAY is not set";
    }
    if (!XServerReachable()) {
        return std::string("cannot open the display: no X server answers at DISPLAY=") +
               std::getenv("DISPLAY");
    }
    // A Wayland session may send Qt to a Wayland platform it cannot use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::string();
}
