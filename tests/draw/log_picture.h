// SPDX-License-Identifier: MIT
// What the fake layer's logged drawing calls would show, replayed onto a lattice of page units:
// which colour each unit ends up with and which texts stand where, so the drawing tests compare
// pictures instead of the calls that made them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "history/graph_history.h"
#include "platform/pmgpi.h"
#include "platform/pmtypes.h"
#include "settings/options.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_log.h"

struct PictureText {
    LONG x, y;
    int64_t color;
    std::string text;
    bool operator==(const PictureText&) const = default;
};

// Units are plotted with no clip region: what a call draws outside the plot shows here, so a
// stroke drawn in the wrong place is seen even where the real layer would cut it. Only units
// inside the bounds are kept, which keeps a curve far above the plot cheap.
struct LogPicture {
    LONG width = 0;
    LONG height = 0;
    std::map<std::pair<LONG, LONG>, int64_t> units;
    std::vector<PictureText> texts;

    // Where the replay stands between calls: colour, translation, current position.
    int64_t color = 0;
    POINTL shift{0, 0};
    POINTL position{0, 0};

    bool operator==(const LogPicture& other) const {
        return units == other.units && texts == other.texts;
    }

    bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    void Plot(LONG x, LONG y, int64_t c) {
        if (Inside(x, y)) {
            units[{x, y}] = c;
        }
    }

    // The units a straight stroke covers, one per step along its longer axis, cut to the
    // bounds before stepping so that a stroke of four thousand million units costs no more
    // than one across the picture.
    void Line(POINTL from, POINTL to, int64_t c) {
        const double dx = double(to.x) - double(from.x);
        const double dy = double(to.y) - double(from.y);
        const double steps = std::max(std::abs(dx), std::abs(dy));
        if (steps == 0) {
            Plot(from.x, from.y, c);
            return;
        }
        double t0 = 0, t1 = 1;
        const auto cut = [&](double p, double q) {
            if (p == 0) {
                return q >= 0;
            }
            const double t = q / p;
            if (p < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            return t0 <= t1;
        };
        if (!cut(-dx, double(from.x) + 1) || !cut(dx, double(width) - double(from.x)) ||
            !cut(-dy, double(from.y) + 1) || !cut(dy, double(height) - double(from.y))) {
            return;
        }
        const int64_t first = std::max<int64_t>(int64_t(std::floor(t0 * steps)) - 1, 0);
        const int64_t last = std::min<int64_t>(int64_t(std::ceil(t1 * steps)) + 1, int64_t(steps));
        for (int64_t i = first; i <= last; ++i) {
            const double t = double(i) / steps;
            Plot(LONG(std::lround(from.x + t * dx)), LONG(std::lround(from.y + t * dy)), c);
        }
    }

    void Fill(LONG left, LONG bottom, LONG right, LONG top, int64_t c) {
        for (LONG y = std::max<LONG>(bottom, 0); y <= std::min(top, height - 1); ++y) {
            for (LONG x = std::max<LONG>(left, 0); x <= std::min(right, width - 1); ++x) {
                units[{x, y}] = c;
            }
        }
        std::erase_if(texts, [&](const PictureText& t) {
            return t.x >= left && t.x <= right && t.y >= bottom && t.y <= top;
        });
    }

    void Outline(POINTL corner, POINTL opposite, int64_t c) {
        const POINTL across{opposite.x, corner.y};
        const POINTL up{corner.x, opposite.y};
        Line(corner, across, c);
        Line(across, opposite, c);
        Line(opposite, up, c);
        Line(up, corner, c);
    }

    // The polyline through points from the current position, in model coordinates.
    void PolyLine(const std::vector<POINTL>& points, int64_t c) {
        POINTL from = position;
        for (const POINTL& p : points) {
            Line({from.x + shift.x, from.y + shift.y}, {p.x + shift.x, p.y + shift.y}, c);
            from = p;
        }
        position = from;
    }

    // Plays the logged calls over what the picture already shows.
    void Replay(const std::vector<FakeCall>& calls) {
        for (const FakeCall& call : calls) {
            const std::vector<LONG>& a = call.args;
            if (call.op == "GpiSetColor") {
                color = a[1];
            } else if (call.op == "GpiSetRGBColor") {
                color = RgbColor(ULONG(a[1]));
            } else if (call.op == "GpiSetModelTransformMatrix") {
                shift = {a[1], a[2]};
            } else if (call.op == "GpiSetCurrentPosition") {
                position = {a[0], a[1]};
            } else if (call.op == "GpiPolyLine") {
                std::vector<POINTL> points;
                for (LONG i = 0; i < a[0]; ++i) {
                    points.push_back({a[1 + 2 * i], a[2 + 2 * i]});
                }
                PolyLine(points, color);
            } else if (call.op == "GpiBox") {
                const POINTL corner{position.x + shift.x, position.y + shift.y};
                const POINTL opposite{a[1] + shift.x, a[2] + shift.y};
                if (a[0] == DRO_OUTLINE) {
                    Outline(corner, opposite, color);
                } else {
                    Fill(std::min(corner.x, opposite.x), std::min(corner.y, opposite.y),
                         std::max(corner.x, opposite.x), std::max(corner.y, opposite.y), color);
                }
            } else if (call.op == "WinFillRect") {
                Fill(a[1], a[2], a[3], a[4], a[5]);
            } else if (call.op == "GpiCharStringAt") {
                texts.push_back({a[0] + shift.x, a[1] + shift.y, color, call.text});
            }
        }
    }

    // The units of one colour, as a sorted list of positions.
    std::vector<std::pair<LONG, LONG>> UnitsOf(int64_t c) const {
        std::vector<std::pair<LONG, LONG>> found;
        for (const auto& [at, unitColor] : units) {
            if (unitColor == c) {
                found.push_back(at);
            }
        }
        return found;
    }

    // Every unit the given picture covers, in this one's colour c: what an erase of that
    // picture's strokes leaves.
    void Cover(const LogPicture& strokes, int64_t c) {
        for (const auto& entry : strokes.units) {
            units[entry.first] = c;
        }
    }

    // RGB colours kept apart from the colour table's indexes, which are small.
    static int64_t RgbColor(ULONG rgb) { return (int64_t(1) << 32) | rgb; }
};

// The shown curves as they stand in the history, in model coordinates shifted by the plot's
// corner, each broken where its graph measured no point, in the graph's colour.
inline void TraceHistoryCurves(LogPicture& picture, POINTL corner) {
    const LONG count = CurvePointCount(history);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (!SeriesShown(settings, g)) {
            continue;
        }
        std::vector<POINTL> run;
        for (LONG i = 0; i <= count; ++i) {
            if (i < count && PointMeasured(history, g, i)) {
                run.push_back(history.points[g][i]);
                continue;
            }
            if (!run.empty()) {
                picture.shift = corner;
                picture.position = run.front();
                picture.PolyLine(run, settings.graphColorValue[g]);
                run.clear();
            }
        }
    }
}

// A failing comparison names the first units that differ, not two maps of thousands.
inline testing::AssertionResult SamePicture(const LogPicture& actual, const LogPicture& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    const auto name = [](const LogPicture& p, const std::pair<LONG, LONG>& at) {
        const auto found = p.units.find(at);
        return found == p.units.end() ? std::string("undrawn") : std::to_string(found->second);
    };
    std::map<std::pair<LONG, LONG>, bool> differing;
    for (const auto* picture : {&actual, &expected}) {
        for (const auto& entry : picture->units) {
            if (name(actual, entry.first) != name(expected, entry.first)) {
                differing[entry.first] = true;
            }
        }
    }
    failure << differing.size() << " units differ";
    int shown = 0;
    for (const auto& entry : differing) {
        if (++shown > 8) {
            break;
        }
        failure << "; (" << entry.first.first << ", " << entry.first.second << ") is "
                << name(actual, entry.first) << ", expected " << name(expected, entry.first);
    }
    if (actual.texts != expected.texts) {
        failure << "; " << actual.texts.size() << " texts where " << expected.texts.size()
                << " were expected, or in other places or colours";
    }
    return failure;
}
