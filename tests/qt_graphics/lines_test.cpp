// SPDX-License-Identifier: MIT
// The line drawing under the curves, grids and box, against the rule that defines its pixels:
// the exact line's position on the minor axis rounded to the nearest pixel, cut by the clip.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "platform/qt/qt_lines.h"

namespace {

constexpr QRgb BACKGROUND = 0xFF000000;
constexpr QRgb INK = 0xFFFFFF00;

using Pixels = std::set<std::pair<int, int>>;

int64_t Floor(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    return numerator % denominator != 0 && numerator < 0 ? quotient - 1 : quotient;
}

// Every pixel of the segment inside rect, step by step along the longer axis.
Pixels Expected(QPoint a, QPoint b, const QRect& rect) {
    const int64_t dx = int64_t(b.x()) - a.x(), dy = int64_t(b.y()) - a.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t steps = std::max(std::abs(dx), std::abs(dy));
    const int64_t majorStart = xMajor ? a.x() : a.y();
    const int64_t minorStart = xMajor ? a.y() : a.x();
    const int64_t majorChange = xMajor ? dx : dy;
    const int64_t minorChange = xMajor ? dy : dx;
    // Only the steps whose major coordinate can fall inside rect, so that far ends stay cheap.
    const int64_t low = xMajor ? rect.left() : rect.top();
    const int64_t high = xMajor ? rect.right() : rect.bottom();
    Pixels pixels;
    for (int64_t major = std::max(std::min(majorStart, majorStart + majorChange), low);
         major <= std::min(std::max(majorStart, majorStart + majorChange), high); ++major) {
        const int64_t i = std::abs(major - majorStart);
        const int64_t minor =
            steps == 0 ? minorStart : minorStart + Floor(2 * i * minorChange + steps, 2 * steps);
        const QPoint p = xMajor ? QPoint(int(major), int(minor)) : QPoint(int(minor), int(major));
        if (rect.contains(p)) {
            pixels.insert({p.x(), p.y()});
        }
    }
    return pixels;
}

Pixels Inked(const QImage& image) {
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == INK) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

// The smallest rectangle that holds the pixels; empty for none, as a change of nothing is.
QRect Bounds(const Pixels& pixels) {
    QRect bounds;
    for (const auto& [x, y] : pixels) {
        bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

// What a drawing reports it changed, any empty rectangle given as the null one Bounds gives.
QRect ChangedRect(const ChangedPixels& changed) {
    return changed.Rect().isEmpty() ? QRect() : changed.Rect();
}

QImage Blank() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(BACKGROUND);
    return image;
}

TEST(Lines, EachSegmentCoversTheRoundedExactLineInsideTheClip) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> nearX(-40, 100), nearY(-30, 80);
    std::uniform_int_distribution<int> far(-(1 << 28), 1 << 28), side(0, 3);
    const QRect clips[] = {{0, 0, 64, 48}, {10, 5, 30, 20}, {0, 47, 64, 1}, {63, 0, 1, 48}};
    for (int trial = 0; trial < 4000; ++trial) {
        QPoint a(nearX(random), nearY(random));
        QPoint b(nearX(random), nearY(random));
        if (trial % 4 == 1) {
            b = QPoint(a.x(), b.y());
        } else if (trial % 4 == 2) {
            b = QPoint(b.x(), a.y());
        } else if (trial % 8 == 3) {
            // One end far away in any direction, as a value far above the Y maximum gives.
            const int s = side(random);
            b = QPoint(s < 2 ? far(random) : b.x(), s >= 2 ? far(random) : b.y());
        }
        const QRect& clip = clips[trial % 4];
        QImage image = Blank();
        const LineCanvas canvas = QtLineCanvas(image, clip);
        ChangedPixels changed;
        QtDrawSegment(canvas, a, b, INK, changed);
        const Pixels expected = Expected(a, b, clip & image.rect());
        ASSERT_EQ(Inked(image), expected) << "(" << a.x() << "," << a.y() << ") to (" << b.x()
                                          << "," << b.y() << ") trial " << trial;

        ASSERT_EQ(ChangedRect(changed), Bounds(expected)) << "trial " << trial;

        // The same segment again in the same colour changes nothing; in the background it
        // takes back every pixel.
        ChangedPixels again;
        QtDrawSegment(canvas, a, b, INK, again);
        EXPECT_TRUE(again.Rect().isEmpty());
        QtDrawSegment(canvas, a, b, BACKGROUND, again);
        ASSERT_EQ(image, Blank()) << "trial " << trial;
    }
}

// Under a ceiling a segment is its pixels as without a clip, each one above the clip's top row
// moved down onto that row in its column: it rises to the row on its own line and runs along it
// while it stays above.
TEST(Lines, UnderACeilingWhatLiesAboveTheClipRunsAlongItsTopRow) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> nearX(-40, 100), nearY(-300, 80);
    const QRect clips[] = {{0, 0, 64, 48}, {10, 5, 30, 20}, {0, 47, 64, 1}, {3, 10, 50, 30}};
    for (int trial = 0; trial < 4000; ++trial) {
        QPoint a(nearX(random), nearY(random));
        QPoint b(nearX(random), nearY(random));
        if (trial % 5 == 1) {
            b = QPoint(a.x(), b.y());
        } else if (trial % 5 == 2) {
            b = QPoint(b.x(), a.y());
        }
        const QRect clip = clips[trial % 4] & QRect(0, 0, 64, 48);
        QImage image = Blank();
        const LineCanvas canvas = QtLineCanvas(image, clip, true);
        ChangedPixels changed;
        QtDrawSegment(canvas, a, b, INK, changed);

        const QRect above(clip.left(), -1000, clip.width(), clip.bottom() + 1001);
        Pixels expected;
        for (const auto& [x, y] : Expected(a, b, above)) {
            expected.insert({x, std::max(y, clip.top())});
        }
        ASSERT_EQ(Inked(image), expected) << "(" << a.x() << "," << a.y() << ") to (" << b.x()
                                          << "," << b.y() << ") trial " << trial;
        ASSERT_EQ(ChangedRect(changed), Bounds(expected)) << "trial " << trial;
        ChangedPixels again;
        QtDrawSegment(canvas, a, b, BACKGROUND, again);
        ASSERT_EQ(image, Blank()) << "trial " << trial;
    }
}

TEST(Lines, ASegmentOfNoLengthIsItsPixelAndNothingOutsideTheClip) {
    QImage image = Blank();
    ChangedPixels changed;
    QtDrawSegment(QtLineCanvas(image, image.rect()), QPoint(5, 6), QPoint(5, 6), INK, changed);
    EXPECT_EQ(Inked(image), (Pixels{{5, 6}}));
    EXPECT_EQ(changed.Rect(), QRect(5, 6, 1, 1));

    QtDrawSegment(QtLineCanvas(image, QRect(10, 10, 5, 5)), QPoint(0, 0), QPoint(9, 40), INK,
                  changed);
    QtDrawSegment(QtLineCanvas(image, QRect()), QPoint(0, 0), QPoint(63, 47), INK, changed);
    EXPECT_EQ(Inked(image), (Pixels{{5, 6}}));
    EXPECT_EQ(changed.Rect(), QRect(5, 6, 1, 1));
}

}  // namespace
