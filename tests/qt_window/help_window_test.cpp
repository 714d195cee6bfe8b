// SPDX-License-Identifier: MIT
// The help window on the offscreen platform: one at a time beside the frame, not modal, its
// Markdown shown as text that assistive technology reads, closed by Escape or its Close button.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <string>

#include "platform/help_window.h"
#include "platform/qt/qt_help_window.h"
#include "platform/qt/qt_windows.h"
#include "resources/ids.h"
#include "tests/app/test_monitor.h"
#include "tests/qt_window/window_test_support.h"

namespace {

constexpr const char* TITLE = "corvane Help";
constexpr const char* TEXT =
    "# corvane 1.8\n\n"
    "The **swapping** graph counts `pswpout`.\n\n"
    "## Keys\n\n"
    "| Key | Action |\n"
    "|---|---|\n"
    "| F1 | this help |\n"
    "| F9, Alt+Q | quit without saving |\n";

class HelpWindowTest : public QtWindowTest {
  protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        frame = CreateMainFrame(&client);
        ASSERT_NE(frame, 0u);
        owner = QtTopLevelOf(frame);
        ASSERT_NE(owner, nullptr);
    }
    QWidget* Help() const { return QtHelpWindowOf(owner); }
    QTextBrowser* Text() const {
        return Help() != nullptr ? Help()->findChild<QTextBrowser*>() : nullptr;
    }
    // The help windows among the application's top-level widgets that can be seen.
    int HelpWindowsShown() const {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            shown += widget->isVisible() && widget->windowTitle() == TITLE ? 1 : 0;
        }
        return shown;
    }
    bool Gone() const { return Help() == nullptr && HelpWindowsShown() == 0; }

    HWND frame = 0;
    HWND client = 0;
    QWidget* owner = nullptr;
};

TEST_F(HelpWindowTest, OpensOnceAndAFurtherCallRaisesItWithTheNewText) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    QWidget* first = Help();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QString(TITLE));
    EXPECT_EQ(first->parentWidget(), owner);

    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, "Only this now."));
    EXPECT_EQ(Help(), first);
    EXPECT_EQ(HelpWindowsShown(), 1);
    EXPECT_EQ(Text()->toPlainText(), QString("Only this now."));
    // Asked from the client, it is the frame's window all the same.
    ASSERT_TRUE(OpenHelpWindow(client, TITLE, TEXT));
    EXPECT_EQ(Help(), first);
    EXPECT_EQ(HelpWindowsShown(), 1);
}

// The Markdown is shown, not its marks: the keys' table reads as text, cell by cell.
TEST_F(HelpWindowTest, TheTextIsShownReadOnlyWithoutItsMarks) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    ASSERT_NE(Text(), nullptr);
    EXPECT_TRUE(Text()->isReadOnly());
    const QString shown = Text()->toPlainText();
    for (const char* told : {"corvane 1.8", "swapping", "pswpout", "F1", "this help", "F9, Alt+Q",
                             "quit without saving"}) {
        EXPECT_TRUE(shown.contains(told)) << told << " in " << shown.toStdString();
    }
    for (const char* mark : {"#", "**", "`", "|", "---"}) {
        EXPECT_FALSE(shown.contains(mark)) << mark << " in " << shown.toStdString();
    }
}

// Assistive technology finds the window by its title and reads the whole text.
TEST_F(HelpWindowTest, AssistiveTechnologyReadsItsNameAndText) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Help());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QString(TITLE));
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(Text());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->state().readOnly);
    QAccessibleTextInterface* reader = text->textInterface();
    ASSERT_NE(reader, nullptr);
    const QString read = reader->text(0, reader->characterCount());
    EXPECT_TRUE(read.contains("F9, Alt+Q")) << read.toStdString();
    EXPECT_TRUE(read.contains("quit without saving")) << read.toStdString();
}

// Not modal: no modal widget stands, and the frame's keys still reach the client once the user
// is back in the frame's window.
TEST_F(HelpWindowTest, TheFrameGoesOnTakingItsKeysWhileItIsOpen) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    EXPECT_FALSE(static_cast<QDialog*>(Help())->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The user goes back to the monitor's window, the help still open.
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    ClearMessages();
    QTest::keyClick(owner, Qt::Key_F4);
    ASSERT_EQ(Count(WM_COMMAND), 1);
    EXPECT_EQ(SHORT1FROMMP(testClient.messages.back().mp1), IDM_SAVE_CONFIG);
    EXPECT_NE(Help(), nullptr);
}

// It fits the screen's available area, even in a font that would make it larger, the text
// scrolling where it is longer.
TEST_F(HelpWindowTest, ItFitsTheScreen) {
    std::string longText;
    for (int i = 0; i < 400; i++) {
        longText += "A line of help.\n\n";
    }
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPixelSize(40);
    QApplication::setFont(large);
    const bool opened = OpenHelpWindow(frame, TITLE, longText.c_str());
    QApplication::setFont(font);
    ASSERT_TRUE(opened);
    const QRect available = owner->screen()->availableGeometry();
    EXPECT_LE(Help()->width(), available.width());
    EXPECT_LE(Help()->height(), available.height());
    EXPECT_GT(Help()->width(), available.width() / 2);
    EXPECT_GT(Help()->height(), available.height() / 2);
    EXPECT_TRUE(ProcessUntil([&] { return Text()->verticalScrollBar()->maximum() > 0; }));
}

TEST_F(HelpWindowTest, EscapeClosesItAndTheNextCallOpensItAgain) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    QTest::keyClick(Text(), Qt::Key_Escape);
    EXPECT_TRUE(ProcessUntil([&] { return Gone(); }));
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    EXPECT_NE(Help(), nullptr);
    EXPECT_EQ(HelpWindowsShown(), 1);
}

TEST_F(HelpWindowTest, ItsCloseButtonClosesIt) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    auto* buttons = Help()->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(ProcessUntil([&] { return Gone(); }));
}

// The window goes with the frame it stands beside.
TEST_F(HelpWindowTest, ItGoesWithItsFrame) {
    ASSERT_TRUE(OpenHelpWindow(frame, TITLE, TEXT));
    ASSERT_TRUE(WinDestroyWindow(frame));
    EXPECT_TRUE(ProcessUntil([&] { return HelpWindowsShown() == 0; }));
}

}  // namespace
