// SPDX-License-Identifier: MIT
#include "platform/qt/qt_box_placement.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

enum class Side { Right, Left, Below, Above };

// Where the group starts along the frame's edge: in line with the frame, moved back onto the
// available area; a group longer than the area starts at its beginning.
int AlongEdge(int frameStart, int length, int areaStart, int areaEnd) {
    return std::max(areaStart, std::min(frameStart, areaEnd - length));
}

}  // namespace

std::vector<QRect> QtBoxesBeside(const QRect& frame, const std::vector<QSize>& boxes,
                                 const QRect& available) {
    // The column's width and height, and the row's.
    int columnWidth = 0;
    int columnHeight = 0;
    int rowWidth = 0;
    int rowHeight = 0;
    for (const QSize& box : boxes) {
        columnWidth = std::max(columnWidth, box.width());
        columnHeight += box.height();
        rowWidth += box.width();
        rowHeight = std::max(rowHeight, box.height());
    }

    // QRect's right and bottom are its last pixels; these ends lie one beyond.
    const int areaRight = available.left() + available.width();
    const int areaBottom = available.top() + available.height();
    const int frameRight = frame.left() + frame.width();
    const int frameBottom = frame.top() + frame.height();
    struct Room {
        Side side;
        int room;
        int need;
        // How far the group runs along the side: what it covers of the frame per pixel it lacks.
        int along;
        int64_t Covered() const { return int64_t(std::max(need - room, 0)) * along; }
    };
    const std::array<Room, 4> rooms{{
        {Side::Right, areaRight - frameRight, columnWidth, columnHeight},
        {Side::Left, frame.left() - available.left(), columnWidth, columnHeight},
        {Side::Below, areaBottom - frameBottom, rowHeight, rowWidth},
        {Side::Above, frame.top() - available.top(), rowHeight, rowWidth},
    }};
    const auto fits =
        std::find_if(rooms.begin(), rooms.end(), [](const Room& r) { return r.room >= r.need; });
    const bool fitting = fits != rooms.end();
    // On ties below, left, above, then right: the bottom and the left of the plot hold its
    // lowest and oldest points, the top and the right what a burst has just drawn.
    const std::array<Room, 4> fallback{rooms[2], rooms[1], rooms[3], rooms[0]};
    const Room chosen = fitting ? *fits
                                : *std::min_element(fallback.begin(), fallback.end(),
                                                    [](const Room& a, const Room& b) {
                                                        return a.Covered() < b.Covered();
                                                    });

    std::vector<QRect> placed;
    placed.reserve(boxes.size());
    // Boxes larger than what is left of the screen (a very small screen, a text wrapped to a
    // tall column) are moved back onto it, over each other if need be: each keeps its top-left
    // corner, and so its caption and the start of its text, on the area.
    const auto place = [&](int x, int y, const QSize& box) {
        placed.emplace_back(QPoint(AlongEdge(x, box.width(), available.left(), areaRight),
                                   AlongEdge(y, box.height(), available.top(), areaBottom)),
                            box);
    };
    switch (chosen.side) {
        case Side::Right:
        case Side::Left: {
            // Against the frame's edge where there is room, otherwise against the screen's.
            const int edge = chosen.side == Side::Right
                                 ? (fitting ? frameRight : areaRight - columnWidth)
                                 : (fitting ? frame.left() : available.left() + columnWidth);
            int y = AlongEdge(frame.top(), columnHeight, available.top(), areaBottom);
            for (const QSize& box : boxes) {
                const int x = chosen.side == Side::Right ? edge : edge - box.width();
                place(x, y, box);
                y += box.height();
            }
            break;
        }
        case Side::Below:
        case Side::Above: {
            const int edge = chosen.side == Side::Below
                                 ? (fitting ? frameBottom : areaBottom - rowHeight)
                                 : (fitting ? frame.top() : available.top() + rowHeight);
            int x = AlongEdge(frame.left(), rowWidth, available.left(), areaRight);
            for (const QSize& box : boxes) {
                const int y = chosen.side == Side::Below ? edge : edge - box.height();
                place(x, y, box);
                x += box.width();
            }
            break;
        }
    }
    return placed;
}
