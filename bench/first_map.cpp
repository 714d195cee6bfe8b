// SPDX-License-Identifier: MIT
// Starts a program and reports when its first top-level window is mapped, which is what a user
// waits for after launching it: prints "<pid> <milliseconds>" and leaves the program running.
// Usage: corvane_first_map PROGRAM [ARGUMENT...]; exits 1 without a window within 30 seconds.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int WAIT_MS = 30000;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A window mapped as a child of the root that is not a menu or tooltip: the program's frame,
// or the window manager's frame around it.
bool IsTopLevelMap(const xcb_generic_event_t* event, xcb_window_t root) {
    if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) {
        return false;
    }
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    return map->event == root && !map->override_redirect;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "%s: no X server at DISPLAY\n", argv[0]);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the selection is in force before the program starts.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{
            xcb_request_check(connection, xcb_change_window_attributes_checked(
                                              connection, root, XCB_CW_EVENT_MASK, &mask)),
            &std::free}) {
        std::fprintf(stderr, "%s: cannot watch the root window\n", argv[0]);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(connection));
        setsid();
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (MillisecondsSince(start) < WAIT_MS) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = IsTopLevelMap(event, root);
            std::free(event);
            if (mapped) {
                std::printf("%d %.1f\n", int(child), MillisecondsSince(start));
                xcb_disconnect(connection);
                return 0;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            break;
        }
        poll(&watched, 1, 100);
    }
    std::printf("%d TIMEOUT\n", int(child));
    xcb_disconnect(connection);
    return 1;
}
