// SPDX-License-Identifier: MIT
// A panel for the end-to-end tests: a dock window along one edge of the screen, the bottom
// unless told, that reserves its rows or columns with _NET_WM_STRUT_PARTIAL, as a desktop's panel
// does. It stands until it is killed. Usage: strut_panel THICKNESS [bottom|top|left|right]
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// In the order of _NET_WM_STRUT_PARTIAL.
const char* const EDGES[4] = {"left", "right", "top", "bottom"};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    const int thickness = argc > 1 ? std::atoi(argv[1]) : 0;
    const char* edge = argc > 2 ? argv[2] : "bottom";
    // The edge's place in _NET_WM_STRUT_PARTIAL: left, right, top, bottom.
    int side = -1;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(edge, EDGES[i]) == 0) {
            side = i;
        }
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (thickness <= 0 || side < 0 || xcb_connection_has_error(connection)) {
        std::fprintf(stderr,
                     "usage: strut_panel THICKNESS [bottom|top|left|right], with DISPLAY set\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int screenWidth = screen->width_in_pixels;
    const int screenHeight = screen->height_in_pixels;
    const bool across = side >= 2;
    const uint16_t width = uint16_t(across ? screenWidth : thickness);
    const uint16_t height = uint16_t(across ? thickness : screenHeight);
    const int16_t x = int16_t(side == 1 ? screenWidth - thickness : 0);
    const int16_t y = int16_t(side == 3 ? screenHeight - thickness : 0);

    const xcb_window_t panel = xcb_generate_id(connection);
    const uint32_t background = screen->white_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, panel, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);

    const xcb_atom_t dock = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, panel,
                        Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each along its edge.
    uint32_t strut[12] = {};
    strut[side] = uint32_t(thickness);
    strut[4 + 2 * side + 1] = uint32_t((across ? screenWidth : screenHeight) - 1);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, panel,
                        Atom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        strut);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, panel, Atom(connection, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    // The place is the program's own (USPosition), so the window manager keeps it at the edge.
    constexpr uint32_t US_POSITION = 1;
    constexpr uint32_t US_SIZE = 2;
    uint32_t hints[18] = {US_POSITION | US_SIZE, uint32_t(x), uint32_t(y), width, height};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection, panel);
    xcb_flush(connection);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
