// SPDX-License-Identifier: MIT
#include "platform/qt/qt_lines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// floor(numerator / denominator) and ceil(numerator / denominator) for denominator > 0.
int64_t FloorQuotient(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    return numerator % denominator != 0 && numerator < 0 ? quotient - 1 : quotient;
}

int64_t CeilQuotient(int64_t numerator, int64_t denominator) {
    return -FloorQuotient(-numerator, denominator);
}

void Grow(ChangedPixels& changed, QPoint one, QPoint other) {
    const int left = std::min(one.x(), other.x());
    const int right = std::max(one.x(), other.x());
    const int top = std::min(one.y(), other.y());
    const int bottom = std::max(one.y(), other.y());
    if (changed.left > changed.right) {
        changed = ChangedPixels{left, top, right, bottom};
        return;
    }
    changed.left = std::min(changed.left, left);
    changed.top = std::min(changed.top, top);
    changed.right = std::max(changed.right, right);
    changed.bottom = std::max(changed.bottom, bottom);
}

// Sets count pixels from index first on, step apart, to color; answers how many steps from first
// the first and the last pixel that changed lie, or -1, -1 if none changed.
std::pair<int64_t, int64_t> SetRun(QRgb* bits, int64_t first, int64_t step, int64_t count,
                                   QRgb color) {
    int64_t firstChanged = -1;
    int64_t lastChanged = -1;
    int64_t index = first;
    for (int64_t i = 0; i < count; ++i, index += step) {
        if (bits[index] != color) {
            bits[index] = color;
            firstChanged = firstChanged < 0 ? i : firstChanged;
            lastChanged = i;
        }
    }
    return {firstChanged, lastChanged};
}

// Grids, box edges and flat stretches of curve are rows or columns of pixels: a run along one
// axis at a fixed place on the other.
void DrawStraight(const LineCanvas& canvas, QPoint a, QPoint b, QRgb color,
                  ChangedPixels& changed) {
    const bool row = a.y() == b.y();
    const QRect& area = canvas.area;
    const auto point = [row](int along, int across) {
        return row ? QPoint(along, across) : QPoint(across, along);
    };
    const int across = row ? a.y() : a.x();
    const int low = std::max(std::min(row ? a.x() : a.y(), row ? b.x() : b.y()),
                             row ? area.left() : area.top());
    const int high = std::min(std::max(row ? a.x() : a.y(), row ? b.x() : b.y()),
                              row ? area.right() : area.bottom());
    // Inside along the run once low <= high; the point then tells whether it is inside across.
    if (low > high || !area.contains(point(low, across))) {
        return;
    }
    const QPoint start = point(low, across);
    const auto [from, to] = SetRun(canvas.bits, start.y() * canvas.stride + start.x(),
                                   row ? 1 : canvas.stride, high - low + 1, color);
    if (from >= 0) {
        Grow(changed, point(low + int(from), across), point(low + int(to), across));
    }
}

// A slanted segment is walked one pixel at a time along its longer axis, the major one; across
// it, on the minor axis, step i of s lies at the exact line's position rounded to the nearest
// pixel (halves upward): minorStart + floor((2 i minorChange + s) / 2s). Only the steps that
// lie inside the canvas are walked, found from that formula, so a segment that ends far outside
// the image costs no more than the part of it inside.
void DrawSlanted(const LineCanvas& canvas, QPoint a, QPoint b, QRgb color, ChangedPixels& changed) {
    const QRect& area = canvas.area;
    const int64_t dx = int64_t(b.x()) - a.x();
    const int64_t dy = int64_t(b.y()) - a.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t majorStart = xMajor ? a.x() : a.y();
    const int64_t minorStart = xMajor ? a.y() : a.x();
    const int64_t majorChange = xMajor ? dx : dy;
    const int64_t minorChange = xMajor ? dy : dx;
    const int64_t majorLow = xMajor ? area.left() : area.top();
    const int64_t majorHigh = xMajor ? area.right() : area.bottom();
    const int64_t minorLow = (xMajor ? area.top() : area.left()) - minorStart;
    const int64_t minorHigh = (xMajor ? area.bottom() : area.right()) - minorStart;
    const int64_t steps = std::abs(majorChange);
    const int64_t direction = majorChange < 0 ? -1 : 1;
    const int64_t divisor = 2 * steps;

    // The steps inside the canvas along the major axis, then across it.
    int64_t first =
        std::max<int64_t>(direction > 0 ? majorLow - majorStart : majorStart - majorHigh, 0);
    int64_t last = std::min(direction > 0 ? majorHigh - majorStart : majorStart - majorLow, steps);
    const int64_t rise = 2 * std::abs(minorChange);
    if (minorChange > 0) {
        first = std::max(first, CeilQuotient(minorLow * divisor - steps, rise));
        last = std::min(last, CeilQuotient((minorHigh + 1) * divisor - steps, rise) - 1);
    } else {
        first = std::max(first, FloorQuotient(steps - (minorHigh + 1) * divisor, rise) + 1);
        last = std::min(last, FloorQuotient(steps - minorLow * divisor, rise));
    }
    if (first > last) {
        return;
    }

    const auto minorAt = [&](int64_t i) {
        return minorStart + FloorQuotient(2 * i * minorChange + steps, divisor);
    };
    const auto pointAt = [&](int64_t i) {
        const int64_t major = majorStart + direction * i;
        const int64_t minor = minorAt(i);
        return xMajor ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major));
    };
    // From step to step the major coordinate moves one pixel, and the minor one whenever the
    // remainder of the division passes the divisor.
    const int64_t majorStep = xMajor ? direction : direction * canvas.stride;
    const int64_t minorUnit = xMajor ? canvas.stride : 1;
    const int64_t minorStep = minorChange > 0 ? minorUnit : -minorUnit;
    const int64_t numerator = 2 * first * minorChange + steps;
    int64_t remainder = numerator - FloorQuotient(numerator, divisor) * divisor;
    const int64_t increment = 2 * minorChange;
    const QPoint start = pointAt(first);
    int64_t index = int64_t(start.y()) * canvas.stride + start.x();
    int64_t firstChanged = -1;
    int64_t lastChanged = -1;
    for (int64_t i = first; i <= last; ++i) {
        if (canvas.bits[index] != color) {
            canvas.bits[index] = color;
            firstChanged = firstChanged < 0 ? i : firstChanged;
            lastChanged = i;
        }
        index += majorStep;
        remainder += increment;
        if (remainder >= divisor) {
            remainder -= divisor;
            index += minorStep;
        } else if (remainder < 0) {
            remainder += divisor;
            index += minorStep;
        }
    }
    // Both coordinates move one way along the segment, so the first and the last pixel it
    // changed bound all it changed.
    if (firstChanged >= 0) {
        Grow(changed, pointAt(firstChanged), pointAt(lastChanged));
    }
}

// Where step i of the segment from a to b lies, as the slanted walk below places it: the major
// coordinate moves one pixel a step, the minor one lies at the exact line's position rounded to
// the nearest pixel, halves upward.
QPoint StepPoint(QPoint a, QPoint b, int64_t i) {
    const int64_t dx = int64_t(b.x()) - a.x();
    const int64_t dy = int64_t(b.y()) - a.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t majorChange = xMajor ? dx : dy;
    const int64_t minorChange = xMajor ? dy : dx;
    const int64_t steps = std::abs(majorChange);
    const int64_t major = (xMajor ? a.x() : a.y()) + (majorChange < 0 ? -i : i);
    const int64_t minor =
        (xMajor ? a.y() : a.x()) + FloorQuotient(2 * i * minorChange + steps, 2 * steps);
    return xMajor ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major));
}

// Under a ceiling: the steps above the top row form one run at one end of the segment, since the
// rows of its steps only ever move one way; found by halving, they draw as the run of their
// columns on the top row, and the rest of the segment as it is.
void DrawUnderCeiling(const LineCanvas& canvas, QPoint a, QPoint b, QRgb color,
                      ChangedPixels& changed) {
    const int top = canvas.area.top();
    const int64_t steps =
        std::max(std::abs(int64_t(b.x()) - a.x()), std::abs(int64_t(b.y()) - a.y()));
    const bool aAbove = a.y() < top;
    // The first step from the end that lies below the row that is itself above it, or the
    // first step above, walking from the end that is below.
    int64_t low = 0;
    int64_t high = steps;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        const bool above = StepPoint(a, b, middle).y() < top;
        if (above == aAbove) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Steps [0, low) are on a's side of the row, [low, steps] on b's.
    const int64_t firstAbove = aAbove ? 0 : low;
    const int64_t lastAbove = aAbove ? low - 1 : steps;
    const QPoint from = StepPoint(a, b, firstAbove);
    const QPoint to = StepPoint(a, b, lastAbove);
    DrawStraight(canvas, QPoint(from.x(), top), QPoint(to.x(), top), color, changed);
    DrawSlanted(canvas, a, b, color, changed);
}

}  // namespace

LineCanvas QtLineCanvas(QImage& image, const QRect& clip, bool ceiling) {
    return LineCanvas{reinterpret_cast<QRgb*>(image.bits()),
                      image.bytesPerLine() / int64_t(sizeof(QRgb)), clip & image.rect(), ceiling};
}

void QtDrawSegment(const LineCanvas& canvas, QPoint a, QPoint b, QRgb color,
                   ChangedPixels& changed) {
    const QRect& area = canvas.area;
    if (area.isEmpty()) {
        return;
    }
    const int top = area.top();
    if (canvas.ceiling && (a.y() < top || b.y() < top)) {
        if (a.y() < top && b.y() < top) {
            DrawStraight(canvas, QPoint(a.x(), top), QPoint(b.x(), top), color, changed);
        } else if (a.x() == b.x()) {
            DrawStraight(canvas, a.y() < top ? QPoint(a.x(), top) : a,
                         b.y() < top ? QPoint(b.x(), top) : b, color, changed);
        } else {
            DrawUnderCeiling(canvas, a, b, color, changed);
        }
        return;
    }
    if (a.x() == b.x() || a.y() == b.y()) {
        DrawStraight(canvas, a, b, color, changed);
        return;
    }
    DrawSlanted(canvas, a, b, color, changed);
}

void QtFillRect(const LineCanvas& canvas, const QRect& rect, QRgb color, ChangedPixels& changed) {
    const QRect filled = rect & canvas.area;
    int top = filled.bottom() + 1;
    int bottom = filled.top() - 1;
    int left = filled.right() + 1;
    int right = filled.left() - 1;
    for (int y = filled.top(); y <= filled.bottom(); ++y) {
        QRgb* row = canvas.bits + y * canvas.stride;
        for (int x = filled.left(); x <= filled.right(); ++x) {
            if (row[x] != color) {
                row[x] = color;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    if (top <= bottom) {
        Grow(changed, QPoint(left, top), QPoint(right, bottom));
    }
}
