// SPDX-License-Identifier: MIT
// The action bar built from the program's menu table, the menu messages, and the accelerator
// keys, with the bar shown and hidden, and the keys the items tell assistive technology.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_windows.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "series/series_catalogue.h"
#include "tests/qt_window/window_test_support.h"

namespace {

// One menu item reduced to what the comparison needs. The bar as built and the program's table are
// both flattened into lists of these, and the defaulted comparison takes every field in, so two
// lists are equal only with the same items in the same order.
struct BuiltItem {
    int level;
    USHORT id;
    std::string text;
    bool separator;
    bool submenu;
    bool operator==(const BuiltItem&) const = default;
};

// Depth first, each item before the items of its own submenu, which is the order the table is
// expected to list them in. It appends to out without clearing it, and each submenu adds one to
// the level.
void Walk(const QWidget* container, int level, std::vector<BuiltItem>& out) {
    for (const QAction* action : container->actions()) {
        // The text is taken from the property and not from text(), which holds Qt's form with "&"
        // and would not match the table.
        out.push_back(BuiltItem{level, USHORT(action->data().toUInt()),
                                action->property("corvaneText").toByteArray().toStdString(),
                                action->isSeparator(), action->menu() != nullptr});
        if (action->menu() != nullptr) {
            Walk(action->menu(), level + 1, out);
        }
    }
}

class MenuTest : public QtWindowTest {
  protected:
    // The order matters: the menu is looked up in a frame that must exist, the frame must be
    // active before keys are typed at it, and the messages are cleared last so that those of the
    // creation and activation are not counted. A failed assertion here keeps the test's body from
    // running.
    void SetUp() override {
        QtWindowTest::SetUp();
        frame = CreateMainFrame(&client);
        ASSERT_NE(frame, 0u);
        menu = WinWindowFromID(frame, FID_MENU);
        ASSERT_NE(menu, 0u);
        FrameWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FrameWidget()));
        ClearMessages();
    }
    QWidget* FrameWidget() const { return QtTopLevelOf(frame); }
    QMenuBar* MenuBar() const { return FrameWidget()->findChild<QMenuBar*>(); }
    // The search goes through the submenus too, at any depth. Separators are passed over, so one
    // that shares an id is not taken for the item. Null when no item has the id, so a caller that
    // uses the result at once needs an item that is there.
    QAction* Item(USHORT id) const {
        for (QAction* action : MenuBar()->findChildren<QAction*>()) {
            if (!action->isSeparator() && action->data().toUInt() == id) {
                return action;
            }
        }
        return nullptr;
    }
    std::string QueryText(USHORT id) const {
        // Filled beforehand, so a message that writes nothing shows up as "unchanged" in the
        // comparison.
        char text[64] = "unchanged";
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof(text)), MPFROMP(text));
        return text;
    }
    bool Checked(USHORT id) const {
        // The second parameter is the mask of the attributes asked for, so other attributes do not
        // make the answer nonzero.
        return WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MIA_CHECKED) != 0;
    }
    void Check(USHORT id, bool on) {
        // The second parameter holds the mask and then the value: the mask limits the change to
        // the check mark, and a value of 0 clears it.
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                   MPFROM2SHORT(MIA_CHECKED, on ? MIA_CHECKED : 0));
    }
    // Command and source of each WM_COMMAND the client got, in the order of arrival. The list goes
    // back to the last time the messages were cleared, so a test that looks at one step must clear
    // them first.
    std::vector<std::pair<USHORT, USHORT>> Commands() const {
        std::vector<std::pair<USHORT, USHORT>> commands;
        for (const Message& message : testClient.messages) {
            if (message.msg == WM_COMMAND) {
                commands.emplace_back(SHORT1FROMMP(message.mp1), SHORT1FROMMP(message.mp2));
            }
        }
        return commands;
    }

    HWND frame = 0;
    HWND client = 0;
    // Kept as a handle from the start, so a test can go on sending to the menu after it has been
    // taken out of the frame.
    HWND menu = 0;
};

TEST_F(MenuTest, TheBarMirrorsTheMenuTableItemByItem) {
    const MenuTemplate* table = ModuleMenu(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    std::vector<BuiltItem> expected;
    for (size_t i = 0; i < table->count; i++) {
        const MenuItemTemplate& item = table->items[i];
        expected.push_back(BuiltItem{item.level, item.id, item.text,
                                     (item.style & MIS_SEPARATOR) != 0,
                                     (item.style & MIS_SUBMENU) != 0});
    }
    std::vector<BuiltItem> built;
    // The bar's own items are level 1, as in the table, so the items of a pull-down come out as
    // level 2.
    Walk(MenuBar(), 1, built);
    EXPECT_EQ(built, expected);
}

TEST_F(MenuTest, TextsShowMnemonicsAndKeyHints) {
    struct Case {
        USHORT id;
        const char* shown;
    };
    // The "~" before a mnemonic becomes "&", also in mid-word: "E~xit" is shown as "E&xit". The
    // tab sets the key hint apart, and the trailing blank of "&STOP " must survive.
    for (const Case c : {Case{IDM_DISPLAY, "&Display"}, Case{IDM_START_STOP, "&STOP "},
                         Case{IDM_EXIT, "E&xit\tF3"}, Case{44, "B&lue"},
                         Case{IDM_MOVING_AVG, "&Moving Average ..."}, Case{IDM_HELP, "F1=Help"}}) {
        ASSERT_NE(Item(c.id), nullptr) << c.id;
        EXPECT_EQ(Item(c.id)->text(), QString(c.shown)) << c.id;
    }
    // The message answers in the table's notation, with "~", whatever form Qt is shown.
    EXPECT_EQ(QueryText(IDM_START_STOP), "~STOP ");
    EXPECT_EQ(Item(IDM_HELP)->menu(), nullptr) << "F1=Help is an action-bar item of its own";
    EXPECT_EQ(Item(IDM_HELP)->parent(), MenuBar());
}

TEST_F(MenuTest, SubmenusOfAbsentGraphsGoAndTheOthersAreRenamed) {
    // Two graphs measured: the menu's other colour submenus go, any beyond its five too.
    std::vector<USHORT> absent = {70, 80, 90};
    // Adds nothing when GRAPH_COUNT is no larger than GRAPH_MENUS_BEFORE_TITLES.
    for (int g = GRAPH_MENUS_BEFORE_TITLES; g < GRAPH_COUNT; ++g) {
        absent.push_back(GraphColorMenu(g));
    }
    for (const USHORT id : absent) {
        WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(id, TRUE), 0);
    }
    const char* swapping = "~Swapping Graph";
    const char* discarding = "~Discarding Graph";
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(50), MPFROMP(swapping)));
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(60), MPFROMP(discarding)));

    QStringList colorSubmenus;
    for (const QAction* action : Item(IDM_COLOR)->menu()->actions()) {
        colorSubmenus << action->text();
    }
    // The whole list is compared, so a submenu left behind, or one renamed out of its place, fails
    // here.
    EXPECT_EQ(colorSubmenus,
              (QStringList{"&Background", "&Titles", "&Swapping Graph", "&Discarding Graph"}));
    EXPECT_EQ(QueryText(50), swapping);
    // 75, 86 and 91 were never deleted by a message of their own: they have to go along with the
    // submenus deleted above.
    for (const USHORT gone : {70, 75, 80, 86, 90, 91}) {
        EXPECT_EQ(Item(gone), nullptr) << gone;
        // No buffer is passed, as an item that is gone must answer a length of 0.
        EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(gone, 8), 0), 0u);
    }
    EXPECT_NE(Item(56), nullptr) << "the items of the kept submenus stay";
}

TEST_F(MenuTest, CheckMarksFollowTheMenuMessagesOnly) {
    for (const USHORT id : {IDM_HORZ_GRID, IDM_MOVING_AVG, IDM_AVG30}) {
        EXPECT_FALSE(Checked(id));
        Check(id, true);
        EXPECT_TRUE(Checked(id));
        // The message and the Qt action are both asked, so the two cannot drift apart unnoticed.
        EXPECT_TRUE(Item(id)->isChecked());
    }
    // Choosing a checked item sends the command; the mark changes only when told.
    Item(IDM_HORZ_GRID)->trigger();
    // Qt toggles a checkable action when it is triggered, so the mark stands here only if that
    // toggle is undone or prevented.
    EXPECT_TRUE(Checked(IDM_HORZ_GRID));
    EXPECT_EQ(Commands(), (std::vector<std::pair<USHORT, USHORT>>{{IDM_HORZ_GRID, CMDSRC_MENU}}));
    Check(IDM_HORZ_GRID, false);
    EXPECT_FALSE(Checked(IDM_HORZ_GRID));
    // Clearing one mark must leave the others as they were.
    EXPECT_TRUE(Checked(IDM_AVG30));
}

TEST_F(MenuTest, TheItemTextReadIsBoundedByTheBuffer) {
    // Room for three characters and the terminating null: "E", "~" and "x". The "~" counts as a
    // character, and the length returned leaves the null out.
    char text[4] = "zzz";
    EXPECT_EQ(
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_EXIT, sizeof(text)), MPFROMP(text)),
        3u);
    EXPECT_STREQ(text, "E~x");
}

TEST_F(MenuTest, MenuMessagesWorkWhileTheMenuIsDetached) {
    WinSetParent(menu, HWND_OBJECT, FALSE);
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(0x0037), 0);
    // Without this check the rest could pass with the bar still in place, proving nothing about
    // the detached menu.
    ASSERT_TRUE(MenuBar()->isHidden());
    const char* start = "~START";
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_START_STOP), MPFROMP(start));
    Check(IDM_VERT_GRID, true);
    EXPECT_EQ(QueryText(IDM_START_STOP), start);
    EXPECT_TRUE(Checked(IDM_VERT_GRID));
}

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    USHORT command;
};

// F9 stands here with and without Alt, for two different commands, so a lost modifier is noticed.
// Two commands have two keys each: Alt+F9 and Alt+N minimize, F9 and Alt+Q quit without saving.
const KeyCase KEY_CASES[] = {
    {Qt::Key_F, Qt::AltModifier, IDM_TOGGLE_FRAME}, {Qt::Key_1, Qt::AltModifier, IDM_AVG15},
    {Qt::Key_6, Qt::AltModifier, IDM_AVG60},        {Qt::Key_O, Qt::AltModifier, IDM_SMOOTH_NONE},
    {Qt::Key_F1, Qt::NoModifier, IDM_HELP},         {Qt::Key_F3, Qt::NoModifier, IDM_EXIT},
    {Qt::Key_F9, Qt::NoModifier, IDM_QUIT_NO_SAVE}, {Qt::Key_F9, Qt::AltModifier, IDM_MINIMIZE},
    {Qt::Key_F10, Qt::AltModifier, IDM_MAXIMIZE},   {Qt::Key_F5, Qt::AltModifier, IDM_RESTORE},
    {Qt::Key_N, Qt::AltModifier, IDM_MINIMIZE},     {Qt::Key_Q, Qt::AltModifier, IDM_QUIT_NO_SAVE},
};

// Each key of the table gives exactly one command, from the keys.
void ExpectEachKeyOnce(QWidget* frameWidget,
                       const std::function<std::vector<std::pair<USHORT, USHORT>>()>& commands) {
    for (const KeyCase& c : KEY_CASES) {
        // Cleared for each key, so the list of one expected below fails both for a key that is
        // lost and for one that fires twice.
        testClient.messages.clear();
        QTest::keyClick(frameWidget, c.key, c.modifiers);
        EXPECT_EQ(commands(),
                  (std::vector<std::pair<USHORT, USHORT>>{{c.command, CMDSRC_ACCELERATOR}}))
            << QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString();
    }
}

// Qt does not fire the shortcuts of actions that sit only in a hidden menu bar, so the keys must
// work without the bar's help.
TEST_F(MenuTest, KeysReachTheClientOnceWithTheMenuBarHidden) {
    WinSetParent(menu, HWND_OBJECT, FALSE);
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(0x0037), 0);
    ASSERT_TRUE(MenuBar()->isHidden());
    ExpectEachKeyOnce(FrameWidget(), [this] { return Commands(); });
}

// With the bar shown, a key handled by both the bar and the frame would give two commands, or none
// if Qt finds the shortcut ambiguous.
TEST_F(MenuTest, KeysFireOnceWithTheMenuBarShown) {
    ExpectEachKeyOnce(FrameWidget(), [this] { return Commands(); });
}

// Every entry of the program's key table, typed as a person would: an upper-case letter with
// Shift held, a lower-case one without.
TEST_F(MenuTest, EveryEntryOfTheKeyTableChoosesItsCommand) {
    const AccelTable* table = ModuleAccelTable(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    for (size_t i = 0; i < table->count; i++) {
        const AccelEntry& entry = table->entries[i];
        Qt::KeyboardModifiers modifiers = (entry.flags & AF_ALT) ? Qt::AltModifier : Qt::NoModifier;
        Qt::Key key;
        if (entry.flags & AF_VIRTUALKEY) {
            // The function keys run on without gaps in both numberings: VK_F1 + 2 gives Qt::Key_F1
            // + 2, which is F3.
            key = Qt::Key(Qt::Key_F1 + (entry.key - VK_F1));
        } else if (entry.key >= 'a' && entry.key <= 'z') {
            // Qt names letter keys by their upper-case codes, so 'c' is 2 past 'a' and becomes
            // Qt::Key_C.
            key = Qt::Key(Qt::Key_A + (entry.key - 'a'));
        } else if (entry.key >= 'A' && entry.key <= 'Z') {
            key = Qt::Key(entry.key);
            modifiers |= Qt::ShiftModifier;
        } else {
            // Digits have the same code in Qt as in the table, so '1' is Qt::Key_1 as it stands.
            key = Qt::Key(entry.key);
        }
        testClient.messages.clear();
        QTest::keyClick(FrameWidget(), key, modifiers);
        EXPECT_EQ(Commands(),
                  (std::vector<std::pair<USHORT, USHORT>>{{entry.command, CMDSRC_ACCELERATOR}}))
            << "entry " << i + 1 << ": "
            << QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString();
    }
}

TEST_F(MenuTest, APullDownAnnouncesItselfAndShowsThePreSelectedItem) {
    // Plays the client's part: it selects item 45 while the pull-down is announcing itself, and
    // lets every other message pass by returning false.
    testClient.onMessage = [&](const Message& message, MRESULT& result) {
        if (message.msg != WM_INITMENU || SHORT1FROMMP(message.mp1) != IDM_BACKGROUND) {
            return false;
        }
        WinSendMsg(menu, MM_SELECTITEM, MPFROM2SHORT(45, TRUE), 0);
        result = 0;
        return true;
    };
    QMenu* background = Item(IDM_BACKGROUND)->menu();
    background->popup(FrameWidget()->mapToGlobal(QPoint(10, 10)));
    // Counted before any events are processed, so the announcement must come from within popup()
    // itself.
    EXPECT_EQ(Count(WM_INITMENU), 1);
    // The selected item may become active only after the menu is shown, so this is waited for.
    EXPECT_TRUE(ProcessUntil([&] { return background->activeAction() == Item(45); }));
    background->close();
}

// Assistive technology is told the key of every item whose command has one in the key table,
// whether or not the item's text shows it, as the shortcut of the item's one action; the first
// key of the table's, where a command has several.
TEST_F(MenuTest, EveryItemWithAKeyTellsItAsItsShortcut) {
    struct Case {
        USHORT id;
        const char* key;
    };
    // Quit without saving has both F9 and Alt+Q, and only F9 is expected.
    const Case withKeys[] = {
        {IDM_VERT_GRID, "Alt+V"},
        {IDM_HORZ_GRID, "Alt+H"},
        {IDM_YMAX, "Alt+Y"},
        {IDM_AUTO_YMAX, "Alt+M"},
        {IDM_NOTIFICATIONS, "Alt+G"},
        {IDM_TOGGLE_FRAME, "Alt+F"},
        {IDM_HIDE_LABELS, "Alt+L"},
        {IDM_SMOOTH_NONE, "Alt+O"},
        {IDM_AVG15, "Alt+1"},
        {IDM_AVG30, "Alt+3"},
        {IDM_AVG60, "Alt+6"},
        {IDM_ABOUT, "Alt+A"},
        {IDM_RESET, "Alt+T"},
        {IDM_INTERVAL, "Alt+I"},
        {IDM_SAVE_CONFIG, "F4"},
        {IDM_QUIT_NO_SAVE, "F9"},
        {IDM_EXIT, "F3"},
        {IDM_HELP, "F1"},
    };
    std::map<USHORT, std::string> expected;
    for (const Case& c : withKeys) {
        expected[c.id] = c.key;
    }
    // Each series' switch tells its Alt key.
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.switchText != nullptr) {
            // The insertion fails if the command is already among the cases, so a series cannot
            // share a command with another entry. The key is turned to upper case: 'c' - 'a' + 'A'
            // is 'C'.
            EXPECT_TRUE(expected
                            .emplace(row.switchCommand,
                                     std::string("Alt+") + char(row.switchKey - 'a' + 'A'))
                            .second)
                << row.id;
        }
    }
    // Every command item of the bar that has a key in the table is among the cases.
    const AccelTable* table = ModuleAccelTable(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    int told = 0;
    for (QAction* action : MenuBar()->findChildren<QAction*>()) {
        // The search also finds actions that were not built from the table; these lack the
        // property and are left out.
        if (action->isSeparator() || !action->property("corvaneText").isValid()) {
            continue;
        }
        const USHORT id = USHORT(action->data().toUInt());
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
        ASSERT_NE(item, nullptr) << id;
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr) << id;
        const QString shortcut = item->text(QAccessible::Accelerator);
        const QStringList bindings =
            actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        bool inTable = false;
        for (size_t i = 0; i < table->count; i++) {
            inTable = inTable || table->entries[i].command == id;
        }
        const auto found = expected.find(id);
        // An item outside the cases must have no key in the table and must tell none, so a key
        // added to the table for such an item fails here until its case is added above.
        if (found == expected.end()) {
            EXPECT_FALSE(inTable) << "item " << id << " has a key the test does not know";
            EXPECT_TRUE(shortcut.isEmpty()) << id;
            EXPECT_TRUE(bindings.isEmpty()) << id;
            continue;
        }
        ++told;
        EXPECT_EQ(shortcut.toStdString(), found->second) << id;
        EXPECT_EQ(bindings, QStringList{QString::fromStdString(found->second)}) << id;
    }
    // A case whose item is not on the bar is never reached in the loop, and shows up only as a
    // count that falls short.
    EXPECT_EQ(told, int(expected.size()));
}

// The same commands chosen by key carry CMDSRC_ACCELERATOR, so the source tells the two ways
// apart. Help is included because it sits on the bar itself, with no pull-down.
TEST_F(MenuTest, AChoiceFromTheMenuIsACommandFromTheMenu) {
    Item(IDM_RESET)->trigger();
    Item(IDM_HELP)->trigger();
    EXPECT_EQ(Commands(), (std::vector<std::pair<USHORT, USHORT>>{{IDM_RESET, CMDSRC_MENU},
                                                                  {IDM_HELP, CMDSRC_MENU}}));
}

}  // namespace
