// SPDX-License-Identifier: MIT
// The boxes that stand beside the monitor: where the placement rule puts them for frames on a
// screen, and a real box on the offscreen platform beside its frame as the frame moves.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt/qt_box_placement.h"
#include "platform/qt/qt_windows.h"
#include "tests/qt_window/window_test_support.h"

void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
}

namespace {

const QRect SCREEN(0, 0, 1024, 768);
// Beside a panel along the top, and a second screen to the right of the first.
const QRect BELOW_PANEL(0, 30, 1024, 738);
const QRect SECOND_SCREEN(1024, 0, 1024, 768);
const QSize BOX(300, 120);
const QSize OTHER_BOX(280, 100);
const QSize WIDE_BOX(600, 100);

struct PlacementCase {
    const char* name;
    QRect frame;
    std::vector<QSize> boxes;
    QRect available;
    std::vector<QRect> placed;
    // Whether the frame leaves room on some side, so that no box may cover it.
    bool room;
};

class BoxPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BoxPlacementTest, PutsTheBoxesBesideTheFrameOnTheScreen) {
    const PlacementCase& c = GetParam();
    const std::vector<QRect> placed = QtBoxesBeside(c.frame, c.boxes, c.available);
    EXPECT_EQ(placed, c.placed);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].size(), c.boxes[i]);
        EXPECT_TRUE(c.available.contains(placed[i])) << i;
        if (c.room) {
            EXPECT_FALSE(placed[i].intersects(c.frame)) << i;
        }
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(placed[i].intersects(placed[j])) << i << " and " << j;
        }
    }
}

// Outer rectangles: left, top, width, height.
constexpr QRect R(int x, int y, int width, int height) {
    return QRect(x, y, width, height);
}

const PlacementCase PLACEMENT_CASES[] = {
    {"RightInLineWithTheTop", R(100, 100, 350, 200), {BOX}, SCREEN, {R(450, 100, 300, 120)}, true},
    {"RightExactlyFilled", R(100, 100, 624, 200), {BOX}, SCREEN, {R(724, 100, 300, 120)}, true},
    {"OnePixelShortGoesBelow", R(100, 100, 625, 200), {BOX}, SCREEN, {R(100, 300, 300, 120)}, true},
    // The frame reaches the screen's right edge: on its left, right-aligned with it.
    {"LeftAtTheRightEdge", R(674, 100, 350, 200), {BOX}, SCREEN, {R(374, 100, 300, 120)}, true},
    {"LeftExactlyFilled", R(300, 100, 724, 200), {BOX}, SCREEN, {R(0, 100, 300, 120)}, true},
    // The monitor that got its box over the plot: 900 x 450 outer at +21+144.
    {"BelowAWideFrame", R(21, 144, 900, 450), {BOX}, SCREEN, {R(21, 594, 300, 120)}, true},
    {"AboveAtTheBottom", R(12, 468, 1000, 300), {BOX}, SCREEN, {R(12, 348, 300, 120)}, true},
    // Kept on the screen: up from its bottom edge, or along it from the right edge.
    {"RightPushedUp", R(100, 700, 350, 68), {BOX}, SCREEN, {R(450, 648, 300, 120)}, true},
    {"BelowPushedLeft", R(500, 0, 524, 400), {WIDE_BOX}, SCREEN, {R(424, 400, 600, 100)}, true},
    {"BelowPartlyOffTheLeft", R(-50, 100, 1000, 300), {BOX}, SCREEN, {R(0, 400, 300, 120)}, true},
    {"DownFromThePanel", R(400, 10, 350, 200), {BOX}, BELOW_PANEL, {R(100, 30, 300, 120)}, true},
    {"OnTheOwnersScreen",
     R(1500, 100, 350, 200),
     {BOX},
     SECOND_SCREEN,
     {R(1200, 100, 300, 120)},
     true},
    // Two boxes: a column beside the frame, or a row below it.
    {"ColumnOnTheRight",
     R(100, 100, 350, 200),
     {BOX, OTHER_BOX},
     SCREEN,
     {R(450, 100, 300, 120), R(450, 220, 280, 100)},
     true},
    {"ColumnOnTheLeft",
     R(674, 100, 350, 200),
     {BOX, OTHER_BOX},
     SCREEN,
     {R(374, 100, 300, 120), R(394, 220, 280, 100)},
     true},
    {"ColumnPushedUp",
     R(100, 600, 350, 168),
     {BOX, OTHER_BOX},
     SCREEN,
     {R(450, 548, 300, 120), R(450, 668, 280, 100)},
     true},
    {"RowBelow",
     R(21, 144, 900, 450),
     {BOX, OTHER_BOX},
     SCREEN,
     {R(21, 594, 300, 120), R(321, 594, 280, 100)},
     true},
    // No side has room: against the screen's edge where the box covers least of the frame.
    {"MaximizedAlongTheBottom", SCREEN, {BOX}, SCREEN, {R(0, 648, 300, 120)}, false},
    {"TallFrameOnTheRight", R(100, 0, 800, 768), {BOX}, SCREEN, {R(724, 0, 300, 120)}, false},
    {"NoBoxes", R(100, 100, 350, 200), {}, SCREEN, {}, true},
};

// On a screen smaller than the boxes (a tiny display, a text wrapped into a tall column) every
// box still starts on the screen, so its caption and the start of its text can be read.
TEST(BoxPlacementOnASmallScreen, EveryBoxStartsOnTheArea) {
    const QRect tiny(0, 0, 100, 60);
    const QRect frames[] = {{0, 20, 140, 79}, {-50, -40, 40, 30}, {90, 50, 300, 200}};
    const std::vector<QSize> boxes[] = {{{100, 32767}}, {{640, 30}}, {{64, 254}, {300, 120}}};
    for (const QRect& frame : frames) {
        for (const std::vector<QSize>& sizes : boxes) {
            for (const QRect& placed : QtBoxesBeside(frame, sizes, tiny)) {
                EXPECT_TRUE(tiny.contains(placed.topLeft()))
                    << placed.x() << "," << placed.y() << " beside " << frame.x() << ","
                    << frame.y();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, BoxPlacementTest, ::testing::ValuesIn(PLACEMENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class StandingBoxTest : public QtWindowTest {
  protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        frame = CreateMainFrame(&client);
        ASSERT_NE(frame, 0u);
        // Bottom-left origin: the top is 100 pixels below the screen's top.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        WinSetWindowPos(frame, HWND_TOP, 20, SHORT(screen.height() - 100 - 250), 350, 250,
                        SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameWidget()));
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) {
                widget->close();
            }
        }
        QtWindowTest::TearDown();
    }
    QWidget* FrameWidget() const { return QtTopLevelOf(frame); }
    static std::vector<QMessageBox*> StandingBoxes() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }
    static QRect Outer(const QWidget* widget) { return widget->windowHandle()->frameGeometry(); }

    HWND frame = 0;
    HWND client = 0;
};

TEST_F(StandingBoxTest, OpensBesideTheFrameAndFollowsItsMovesAndSize) {
    ASSERT_EQ(WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733",
                            "List Message Box", 1, MB_NONMODAL),
              0);
    ASSERT_TRUE(ProcessUntil([] { return StandingBoxes().size() == 1; }));
    QMessageBox* box = StandingBoxes().front();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto expectBeside = [&](const char* when) {
        const QRect frameOuter = Outer(FrameWidget());
        const QRect boxOuter = Outer(box);
        EXPECT_EQ(boxOuter, QtBoxesBeside(frameOuter, {boxOuter.size()}, available).front())
            << when;
        EXPECT_FALSE(boxOuter.intersects(frameOuter)) << when;
        EXPECT_TRUE(available.contains(boxOuter)) << when;
    };
    expectBeside("opened");
    EXPECT_EQ(Outer(box).left(), Outer(FrameWidget()).right() + 1);

    FrameWidget()->move(FrameWidget()->pos() + QPoint(60, 40));
    ASSERT_TRUE(ProcessUntil([&] { return Outer(box).top() == Outer(FrameWidget()).top(); }));
    expectBeside("moved");

    // Wide enough to leave no room on the right or left: the box goes below.
    FrameWidget()->resize(available.width() - 100, 200);
    ASSERT_TRUE(ProcessUntil([&] { return Outer(box).top() > Outer(FrameWidget()).bottom(); }));
    expectBeside("widened");
}

TEST_F(StandingBoxTest, TwoReportsStandOneBelowTheOther) {
    WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733", "List Message Box",
                  1, MB_NONMODAL);
    WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 150", "List Message Box", 2,
                  MB_NONMODAL);
    ASSERT_TRUE(ProcessUntil([] { return StandingBoxes().size() == 2; }));
    const QRect frameOuter = Outer(FrameWidget());
    const QRect first = Outer(StandingBoxes()[0]);
    const QRect second = Outer(StandingBoxes()[1]);
    for (const QRect& box : {first, second}) {
        EXPECT_FALSE(box.intersects(frameOuter));
        EXPECT_EQ(box.left(), frameOuter.right() + 1);
    }
    EXPECT_FALSE(first.intersects(second));
}

// A modal box keeps the place its window system gives it, centred over its owner.
TEST_F(StandingBoxTest, AModalBoxIsNotMovedBeside) {
    QRect modal;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        modal = Outer(box);
        box->button(QMessageBox::Ok)->click();
    });
    WinMessageBox(HWND_DESKTOP, frame, "Help Not Yet Available", "List Message Box", 0, 0);
    EXPECT_TRUE(modal.intersects(Outer(FrameWidget())));
}

}  // namespace
