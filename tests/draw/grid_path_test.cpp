// SPDX-License-Identifier: MIT
#include "draw/grid_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/draw/draw_fixture.h"

namespace {

using GridPathTest = DrawTest;

// Copies the points into a vector so that a whole path compares with one EXPECT_EQ; count must not
// exceed the array behind the pointer.
std::vector<POINTL> Path(const POINTL* path, int count) {
    return std::vector<POINTL>(path, path + count);
}

// One row: the Y maximum and the divisions going in, then what must come out. The expected
// divisions are the largest count, no higher than the one given, that divides the maximum exactly:
// 123 from 10 gives 3, so the step is 41. An odd count ends the path at x = 100, an even one at x
// = 0.
struct HorizontalCase {
    USHORT yAxisMax;
    USHORT divisionsBefore;
    USHORT divisionsAfter;
    LONG step;
    POINTL last;
    std::vector<POINTL> points;  // empty where only the shape is checked
};

const HorizontalCase HORIZONTAL_CASES[] = {
    {100,
     5,
     5,
     20,
     {100, 100},
     {{0, 20},
      {100, 20},
      {100, 40},
      {0, 40},
      {0, 60},
      {100, 60},
      {100, 80},
      {0, 80},
      {0, 100},
      {100, 100}}},
    {100, 10, 10, 10, {0, 100}, {}},
    {65000, 10, 10, 6500, {0, 65000}, {}},
    {123, 10, 3, 41, {100, 123}, {{0, 41}, {100, 41}, {100, 82}, {0, 82}, {0, 123}, {100, 123}}},
    {97, 10, 1, 97, {100, 97}, {{0, 97}, {100, 97}}},
    {7, 10, 7, 1, {100, 7}, {}},
    {2, 4, 2, 1, {0, 2}, {{0, 1}, {100, 1}, {100, 2}, {0, 2}}},
    {3, 5, 3, 1, {100, 3}, {}},
};

class HorizontalCases : public DrawTest, public ::testing::WithParamInterface<HorizontalCase> {};

TEST_P(HorizontalCases, SerpentineClimbsByWholeSteps) {
    const HorizontalCase& c = GetParam();
    layout.plotTop = c.yAxisMax;
    layout.hGridDivisions = c.divisionsBefore;
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);

    // Stops the test here on a mismatch, since the point count and step below hold only for these
    // divisions.
    ASSERT_EQ(layout.hGridDivisions, c.divisionsAfter);
    // Each division takes two points, one up the edge and one across, so 5 divisions give 10.
    const int count = 2 * c.divisionsAfter;
    const std::vector<POINTL> path = Path(hGridPath, count);
    if (!c.points.empty()) {
        EXPECT_EQ(path, c.points);
    }
    EXPECT_EQ(path.back(), c.last);
    // Drawn from (0, 0): up an edge by one step, then across the plot, alternately.
    POINTL previous{0, 0};
    for (int i = 0; i < count; ++i) {
        const POINTL p = path[size_t(i)];
        if (i % 2 == 0) {
            EXPECT_EQ(p.x, previous.x) << "point " << i;
            EXPECT_EQ(p.y, previous.y + c.step) << "point " << i;
        } else {
            // Crossing flips x between 0 and 100, whichever edge the path stands on.
            EXPECT_EQ(p.x, 100 - previous.x) << "point " << i;
            EXPECT_EQ(p.y, previous.y) << "point " << i;
        }
        previous = p;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HorizontalCases, ::testing::ValuesIn(HORIZONTAL_CASES),
                         [](const auto& info) {
                             return "max" + std::to_string(info.param.yAxisMax) + "from" +
                                    std::to_string(info.param.divisionsBefore);
                         });

// The second build starts from the already lowered divisions, 3 for 123, and must keep them. All
// points are compared, including those past the drawn ones.
TEST_F(GridPathTest, BuildingTheHorizontalPathTwiceChangesNothing) {
    layout.plotTop = 123;
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);
    const std::vector<POINTL> first = Path(hGridPath, GRID_PATH_POINTS);
    const USHORT divisions = layout.hGridDivisions;
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);
    EXPECT_EQ(layout.hGridDivisions, divisions);
    EXPECT_EQ(Path(hGridPath, GRID_PATH_POINTS), first);
}

// The last two points run along x = 100, beyond the ninth line; the drawn part stops before them.
TEST_F(GridPathTest, VerticalPathDrawsNineLinesAndEndsAtTheTopOfX90) {
    const std::vector<POINTL> expected = {{10, 0},   {10, 100}, {20, 100}, {20, 0},    {30, 0},
                                          {30, 100}, {40, 100}, {40, 0},   {50, 0},    {50, 100},
                                          {60, 100}, {60, 0},   {70, 0},   {70, 100},  {80, 100},
                                          {80, 0},   {90, 0},   {90, 100}, {100, 100}, {100, 0}};
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::VERTICAL);
    EXPECT_EQ(Path(vGridPath, GRID_PATH_POINTS), expected);

    // 65000 does not fit a signed 16-bit value, so a narrowed coordinate would show here.
    layout.plotTop = 65000;
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::VERTICAL);
    for (const POINTL& p : Path(vGridPath, GRID_PATH_POINTS)) {
        EXPECT_TRUE(p.y == 0 || p.y == 65000);
    }
    EXPECT_EQ(vGridPath[VGRID_DRAWN_POINTS - 1], (POINTL{90, 65000}));
}

TEST_F(GridPathTest, EachKindBuildsOnlyItsOwnPath) {
    layout.plotTop = 97;
    BuildGridPath(layout, hGridPath, vGridPath, GridKind::VERTICAL);
    // 97 is prime, so a horizontal build would have lowered the divisions to 1.
    EXPECT_EQ(layout.hGridDivisions, 10);
    EXPECT_EQ(hGridPath[0], (POINTL{0, 0}));

    BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);
    EXPECT_EQ(layout.hGridDivisions, 1);
    // Still the point from the vertical build above, untouched by the horizontal one.
    EXPECT_EQ(vGridPath[1], (POINTL{10, 97}));
}

}  // namespace
