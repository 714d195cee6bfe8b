// SPDX-License-Identifier: MIT
// The boxes that stand beside the monitor: where the placement rule puts them for frames on a
// screen, and real boxes, modal or not, on the offscreen platform: beside their frame from the
// moment they are shown, as the frame moves, and for a frame not yet mapped.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <map>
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

// Where each message box was when it first became visible: its outer rectangle as its window
// was first exposed, while this stands.
struct FirstShown : QObject {
    FirstShown() { QApplication::instance()->installEventFilter(this); }
    ~FirstShown() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || window == nullptr || !window->isExposed()) {
            return false;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->windowHandle() == window && places.count(box) == 0) {
                places.emplace(box, window->frameGeometry());
            }
        }
        return false;
    }
    std::map<QMessageBox*, QRect> places;
};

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
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The modal box once it runs, nullptr (a failure) if none comes.
    static QMessageBox* AwaitModal() {
        EXPECT_TRUE(ProcessUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        EXPECT_NE(box, nullptr);
        return box;
    }
    static void CloseModal(QMessageBox* box) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        ok->click();
    }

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

// A flag to copy into a shell stands on one line however many places the text layout could
// break it at: the box's text is as wide as its longest word.
TEST_F(StandingBoxTest, ALongWordIsNeverBrokenAcrossLines) {
    const char* flag =
        "--collector.vmstat.fields='^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|pgscan_|workingset_).*"
        "'";
    const std::string text = std::string("Start its node_exporter with this flag:\n") + flag;
    WinMessageBox(HWND_DESKTOP, client, text.c_str(), "List Message Box", 1, MB_NONMODAL);
    ASSERT_TRUE(ProcessUntil([] { return StandingBoxes().size() == 1; }));
    QMessageBox* box = StandingBoxes().front();
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(flag));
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

// A modal box, as the node-outage and About boxes are, stands beside its owner's frame from the
// moment it is first shown, on the side with room, with the text, caption and button it was
// asked for. On the left and above its place depends on the size it takes as it is shown, which
// for a long text, wrapped then, is not the size it asks for before.
enum class Room { Right, Left, Below, Above };

struct ModalCase {
    const char* name;
    Room room;
};

constexpr const char* OUTAGE =
    "Paging counters unavailable: The node 127.0.0.1:9100 refused the connection: nothing "
    "listens on its port";

class ModalBoxTest : public StandingBoxTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalBoxTest, OpensBesideTheFrameOnTheSideWithRoom) {
    const QRect a = Available();
    const QRect frames[] = {
        {a.left() + 20, a.top() + 100, 350, 250},
        {a.left() + a.width() - 350, a.top() + 100, 350, 250},
        {a.left() + 10, a.top() + 10, a.width() - 20, 250},
        {a.left() + 10, a.top() + a.height() - 260, a.width() - 20, 250},
    };
    const QRect frameOuter = frames[int(GetParam().room)];
    const QRect inner = FrameWidget()->geometry();
    const QRect outer = Outer(FrameWidget());
    FrameWidget()->setGeometry(frameOuter.marginsRemoved(
        QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                 outer.right() - inner.right(), outer.bottom() - inner.bottom())));
    ASSERT_TRUE(ProcessUntil([&] { return Outer(FrameWidget()) == frameOuter; }));

    FirstShown first;
    QString text;
    QString caption;
    QRect standingAt;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = AwaitModal();
        if (box == nullptr) {
            return;
        }
        EXPECT_TRUE(ProcessUntil([&] { return first.places.count(box) == 1; }));
        text = box->text();
        caption = box->windowTitle();
        standingAt = Outer(box);
        CloseModal(box);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, OUTAGE, "List Message Box", 0, 0), MBID_OK);
    ASSERT_EQ(first.places.size(), 1u);
    const QRect beside = QtBoxesBeside(frameOuter, {standingAt.size()}, a).front();
    EXPECT_EQ(first.places.begin()->second, beside) << "where it was first shown";
    EXPECT_EQ(standingAt, beside);
    EXPECT_FALSE(beside.intersects(frameOuter));
    const int touching[] = {beside.left() - 1, beside.right() + 1, beside.top() - 1,
                            beside.bottom() + 1};
    const int edges[] = {frameOuter.right(), frameOuter.left(), frameOuter.bottom(),
                         frameOuter.top()};
    EXPECT_EQ(touching[int(GetParam().room)], edges[int(GetParam().room)]);
    EXPECT_EQ(text, OUTAGE);
    EXPECT_EQ(caption, "List Message Box");
}

const ModalCase MODAL_CASES[] = {
    {"Right", Room::Right},
    {"Left", Room::Left},
    {"Below", Room::Below},
    {"Above", Room::Above},
};

INSTANTIATE_TEST_SUITE_P(Sides, ModalBoxTest, ::testing::ValuesIn(MODAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With a report standing beside the frame, the modal box is one more box of the group: the two
// do not overlap, and both follow the frame while the modal box stands.
TEST_F(StandingBoxTest, AModalBoxJoinsTheReportAndFollowsTheFrame) {
    WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733", "List Message Box",
                  1, MB_NONMODAL);
    ASSERT_TRUE(ProcessUntil([] { return StandingBoxes().size() == 1; }));
    QMessageBox* report = StandingBoxes().front();
    const auto expectGroupBeside = [&](QMessageBox* modal, const char* when) {
        const QRect frameOuter = Outer(FrameWidget());
        const std::vector<QRect> group{Outer(report), Outer(modal)};
        EXPECT_EQ(group, QtBoxesBeside(frameOuter, {group[0].size(), group[1].size()}, Available()))
            << when;
        EXPECT_FALSE(group[0].intersects(group[1])) << when;
        for (const QRect& box : group) {
            EXPECT_FALSE(box.intersects(frameOuter)) << when;
        }
    };
    QTimer::singleShot(0, [&] {
        QMessageBox* modal = AwaitModal();
        if (modal == nullptr) {
            return;
        }
        expectGroupBeside(modal, "opened");
        const QPoint from = Outer(modal).topLeft();
        FrameWidget()->move(FrameWidget()->pos() + QPoint(60, 40));
        EXPECT_TRUE(ProcessUntil([&] { return Outer(modal).topLeft() == from + QPoint(60, 40); }));
        expectGroupBeside(modal, "moved");
        CloseModal(modal);
    });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, frame, "Not Currently Implemented", "List Message Box", 0, 0),
        MBID_OK);
}

// A box without an owner's window goes where the window system puts it and leaves the boxes
// beside a frame where they stand.
TEST_F(StandingBoxTest, ABoxWithoutAnOwnerStandsApart) {
    WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733", "List Message Box",
                  1, MB_NONMODAL);
    ASSERT_TRUE(ProcessUntil([] { return StandingBoxes().size() == 1; }));
    QMessageBox* report = StandingBoxes().front();
    const QRect reportAt = Outer(report);
    QRect ownerless;
    QTimer::singleShot(0, [&] {
        if (QMessageBox* box = AwaitModal()) {
            ownerless = Outer(box);
            CloseModal(box);
        }
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "Help Not Yet Available", "List Message Box", 0, 0),
              MBID_OK);
    EXPECT_FALSE(ownerless.isEmpty());
    EXPECT_EQ(Outer(report), reportAt);
}

// A box asked for while its owner's frame is shown but not yet mapped (a box of the program's
// start, before the window manager has framed the monitor) waits: it opens beside the frame once
// the frame is mapped, or after a moment if it never is (a frame on another desktop).
struct UnmappedOwnerCase {
    const char* name;
    bool mappedLater;
    // How long the box may take to open.
    int withinMs;
};

class UnmappedOwnerTest : public StandingBoxTest,
                          public ::testing::WithParamInterface<UnmappedOwnerCase> {};

TEST_P(UnmappedOwnerTest, TheBoxWaitsForTheFrame) {
    const UnmappedOwnerCase& c = GetParam();
    QWidget* owner = FrameWidget();
    // Shown, but not on the screen: its window is never mapped.
    owner->hide();
    ASSERT_TRUE(ProcessUntil([&] { return !owner->windowHandle()->isExposed(); }));
    owner->setAttribute(Qt::WA_DontShowOnScreen);
    owner->show();
    ASSERT_TRUE(owner->isVisible());
    ASSERT_FALSE(owner->windowHandle()->isExposed());
    FirstShown first;
    WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733", "List Message Box",
                  1, MB_NONMODAL);
    EXPECT_TRUE(StandingBoxes().empty());
    if (c.mappedLater) {
        owner->hide();
        owner->setAttribute(Qt::WA_DontShowOnScreen, false);
        owner->show();
    }
    ASSERT_TRUE(ProcessUntil([&] { return first.places.size() == 1; }, c.withinMs));
    QMessageBox* box = first.places.begin()->first;
    const QRect frameOuter = Outer(owner);
    const QRect beside = QtBoxesBeside(frameOuter, {Outer(box).size()}, Available()).front();
    EXPECT_EQ(first.places.begin()->second, beside);
    EXPECT_FALSE(beside.intersects(frameOuter));
}

// Opened once the frame is mapped, well before the wait for a frame that never is has ended.
const UnmappedOwnerCase UNMAPPED_OWNER_CASES[] = {
    {"OpensOnceTheFrameIsMapped", true, 250},
    {"OpensAfterAMomentWithoutIt", false, 3000},
};

INSTANTIATE_TEST_SUITE_P(Owners, UnmappedOwnerTest, ::testing::ValuesIn(UNMAPPED_OWNER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
