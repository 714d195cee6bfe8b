// SPDX-License-Identifier: MIT
#include "platform/qt/qt_menus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_accessible.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_windows.h"

namespace {

// Levels 1 to 7 are accepted. The table of containers has one slot more than this, so a submenu at
// level 7 can still record itself at index 8, although items of level 8 are skipped.
constexpr size_t MAX_LEVELS = 8;

constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT VK_FIRST_F = VK_F1;
constexpr USHORT VK_LAST_F = 0x2B;  // F12

// Reads back the id that SetItem stored; an action without data reads as 0.
USHORT IdOf(const QAction* action) {
    return USHORT(action->data().toUInt());
}

// The client is looked up at each send, so a message is dropped while the frame has none.
// WinSendMsg returns once the client has handled the message.
void SendToClient(HWND frameHandle, USHORT msg, MPARAM mp1, MPARAM mp2) {
    if (const HWND client = QtFrameClient(frameHandle)) {
        WinSendMsg(client, msg, mp1, mp2);
    }
}

void SetItem(QAction* action, const MenuItemTemplate& item) {
    action->setData(uint(item.id));
    // The text is kept as given, beside the converted one the action shows, since QueryText has to
    // return the original bytes. A null text is stored as an empty but valid value, which still
    // marks the action as a template item for TellItemsTheirKeys.
    action->setProperty(QT_MENU_TEXT, QByteArray(item.text != nullptr ? item.text : ""));
    if (item.attribute & MIA_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    action->setEnabled(!(item.attribute & MIA_DISABLED));
}

QAction* CommandItem(HWND frameHandle, QWidget* parent, const MenuItemTemplate& item) {
    auto* action = new QAction(QtMnemonicText(item.text), parent);
    const USHORT id = item.id;
    QObject::connect(action, &QAction::triggered, action, [frameHandle, action, id](bool checked) {
        // Qt flips a checkable item by itself; the marks follow MM_SETITEMATTR alone.
        if (action->isCheckable()) {
            // Restores the mark before the client hears of the command: a marked item arrives here
            // with checked false and is set to true again. setChecked does not emit triggered, so
            // this handler is not entered a second time.
            action->setChecked(!checked);
        }
        SendToClient(frameHandle, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    });
    return action;
}

QMenu* Submenu(HWND frameHandle, QWidget* parent, const MenuItemTemplate& item) {
    auto* menu = new QMenu(QtMnemonicText(item.text), parent);
    const USHORT id = item.id;
    // aboutToShow comes before the pull-down is drawn and the send is synchronous, so marks and
    // enabling that the client sets in reply are already in place when the menu appears.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [frameHandle, id] {
        SendToClient(frameHandle, WM_INITMENU, MPFROMSHORT(id),
                     MPARAM(QtFrameControl(frameHandle, FID_MENU)));
    });
    return menu;
}

// Depth first, in item order, as the menu reads top to bottom.
QAction* FindItem(QWidget* container, USHORT id, QWidget** owner) {
    // An item is compared before its own submenu is searched, so of several items with one id the
    // first in reading order wins. Separators carry ids too but are never matched. The owner is
    // written only when an item is found.
    for (QAction* action : container->actions()) {
        if (!action->isSeparator() && IdOf(action) == id) {
            *owner = container;
            return action;
        }
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindItem(submenu, id, owner)) {
                return found;
            }
        }
    }
    return nullptr;
}

// An entry that names no usable key gives an empty sequence, which the callers skip. If both kinds
// of key are flagged, the virtual key is the one read.
QKeySequence KeyOf(const AccelEntry& entry) {
    Qt::KeyboardModifiers modifiers;
    if (entry.flags & AF_ALT) {
        modifiers |= Qt::AltModifier;
    }
    if (entry.flags & AF_CONTROL) {
        modifiers |= Qt::ControlModifier;
    }
    if (entry.flags & AF_SHIFT) {
        modifiers |= Qt::ShiftModifier;
    }
    int key = 0;
    if (entry.flags & AF_VIRTUALKEY) {
        if (entry.key >= VK_FIRST_F && entry.key <= VK_LAST_F) {
            // Relies on function keys being numbered consecutively on both sides: VK_FIRST_F + 4
            // becomes Key_F5.
            key = Qt::Key_F1 + (entry.key - VK_FIRST_F);
        }
    } else if (entry.flags & AF_CHAR) {
        // Qt names a letter key by its upper-case code; the upper-case letter is typed with
        // Shift (with Caps Lock on, Qt reports the plain key, which the lower-case entry takes).
        if (entry.key >= 'a' && entry.key <= 'z') {
            // For 'v' the offset is 21, which gives Key_V; with AF_ALT the sequence is Alt+V.
            key = Qt::Key_A + (entry.key - 'a');
        } else if (entry.key >= 'A' && entry.key <= 'Z') {
            key = entry.key;
            modifiers |= Qt::ShiftModifier;
        } else if (entry.key > ' ' && entry.key < 0x7F) {
            key = entry.key;
        }
    }
    if (key == 0) {
        return QKeySequence();
    }
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

// The key as the user reads it, "Alt+V": a letter is named in upper case without Shift, since
// the table takes both cases of it.
QString KeyName(const AccelEntry& entry) {
    AccelEntry named = entry;
    if ((entry.flags & AF_CHAR) && entry.key >= 'A' && entry.key <= 'Z') {
        // Entries for 'v' and 'V' with AF_ALT thus both read "Alt+V", and TellItemsTheirKeys lists
        // that once. A Shift asked for by AF_SHIFT stays in the name.
        named.key = USHORT(entry.key - 'A' + 'a');
    }
    return KeyOf(named).toString(QKeySequence::PortableText);
}

// Each item of the bar learns every key of its command, whether or not its text shows one.
void TellItemsTheirKeys(QWidget* frameWidget, const AccelTable& table) {
    auto* bar = frameWidget->findChild<QMenuBar*>();
    if (bar == nullptr) {
        return;
    }
    // The search is recursive, so it reaches items in nested pull-downs. The text property tells
    // template items from actions that did not pass through SetItem.
    for (QAction* action : bar->findChildren<QAction*>()) {
        if (action->isSeparator() || !action->property(QT_MENU_TEXT).isValid()) {
            continue;
        }
        QStringList keys;
        for (size_t i = 0; i < table.count; i++) {
            const QString name = KeyName(table.entries[i]);
            if (table.entries[i].command == IdOf(action) && !name.isEmpty() &&
                !keys.contains(name)) {
                keys.append(name);
            }
        }
        if (!keys.isEmpty()) {
            action->setProperty(QT_MENU_KEYS, keys);
        }
    }
}

MRESULT QueryText(QAction* action, MPARAM mp1, MPARAM mp2) {
    const SHORT size = SHORT(SHORT2FROMMP(mp1));
    char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
    // The size includes the terminator, so a buffer of 1 receives just the null. A size above
    // 32767 turns negative as a SHORT and is refused here.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const QByteArray text = action->property(QT_MENU_TEXT).toByteArray();
    // Cuts the text to fit: "Options" with a size of 5 is copied as "Opti" plus the terminator,
    // and 4 is returned.
    const size_t count = std::min<size_t>(size_t(text.size()), size_t(size - 1));
    std::memcpy(buffer, text.constData(), count);
    buffer[count] = '\0';
    return MRESULT(count);
}

MRESULT DeleteItem(QAction* action, QWidget* owner) {
    owner->removeAction(action);
    if (QMenu* submenu = action->menu()) {
        // The action is the submenu's own menuAction and goes with it, so deleting it separately
        // would free it twice. In both branches the action pointer is dead afterwards; the count
        // returned comes from the owner and includes separators.
        delete submenu;
    } else {
        delete action;
    }
    return MRESULT(owner->actions().size());
}

constexpr int HOVER_SETTLE_MS = 150;

MRESULT SelectItem(QAction* action, QWidget* owner) {
    auto* menu = qobject_cast<QMenu*>(owner);
    if (menu == nullptr) {
        return TRUE;
    }
    // Opening a pull-down from the keyboard picks its first item after aboutToShow, so the
    // choice is made once the pull-down is up. A pull-down opened by hovering over its parent
    // item clears the choice again as the parent settles; it is made once more then, unless the
    // pointer has picked an item of its own meanwhile.
    QPointer<QAction> item(action);
    // The menu is the timer's context, so the call is dropped if the menu is destroyed first; the
    // QPointer covers the item alone being deleted meanwhile.
    QTimer::singleShot(0, menu, [menu, item] {
        if (item) {
            menu->setActiveAction(item);
        }
    });
    QTimer::singleShot(HOVER_SETTLE_MS, menu, [menu, item] {
        if (item && menu->isVisible() && menu->activeAction() == nullptr) {
            menu->setActiveAction(item);
        }
    });
    return TRUE;
}

}  // namespace

// Turns the flat template into a tree: containers[n] is the widget that takes items of level n,
// starting with the bar at level 1. A submenu of level 1 fills slot 2, and the level 2 items after
// it go there.
QMenuBar* QtBuildMenuBar(HWND frame, QWidget* frameWidget, const MenuTemplate& menu) {
    QtInstallAccessibility();
    auto* bar = new QMenuBar(frameWidget);
    // Keeps the bar inside the frame's window rather than handing it to a desktop-wide menu bar.
    bar->setNativeMenuBar(false);
    std::array<QWidget*, MAX_LEVELS + 1> containers{};
    containers[1] = bar;
    for (size_t i = 0; i < menu.count; i++) {
        const MenuItemTemplate& item = menu.items[i];
        // A level with no open container is skipped, such as a level 3 item following a plain
        // level 2 item.
        if (item.level < 1 || item.level >= MAX_LEVELS || containers[item.level] == nullptr) {
            continue;
        }
        QWidget* parent = containers[item.level];
        // Any item closes the deeper menus opened before it, so later items cannot land in an
        // earlier sibling's submenu. This must come before a submenu records itself in the next
        // slot.
        std::fill(containers.begin() + item.level + 1, containers.end(), nullptr);
        QAction* action = nullptr;
        if (item.style & MIS_SEPARATOR) {
            action = new QAction(parent);
            action->setSeparator(true);
        } else if (item.style & MIS_SUBMENU) {
            QMenu* submenu = Submenu(frame, parent, item);
            containers[item.level + 1] = submenu;
            action = submenu->menuAction();
        } else {
            action = CommandItem(frame, parent, item);
        }
        SetItem(action, item);
        parent->addAction(action);
    }
    return bar;
}

void QtBuildAccelerators(HWND frame, QWidget* frameWidget, const AccelTable& table) {
    std::vector<QKeySequence> made;
    for (size_t i = 0; i < table.count; i++) {
        const QKeySequence key = KeyOf(table.entries[i]);
        // The first entry for a key wins. Two shortcuts on one key in the same window would be
        // ambiguous to Qt, and neither would emit activated.
        if (key.isEmpty() || std::find(made.begin(), made.end(), key) != made.end()) {
            continue;
        }
        made.push_back(key);
        auto* shortcut = new QShortcut(key, frameWidget);
        shortcut->setContext(Qt::WindowShortcut);
        // Holding the key down sends the command once.
        shortcut->setAutoRepeat(false);
        const USHORT command = table.entries[i].command;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [frame, command] {
            SendToClient(frame, WM_COMMAND, MPFROMSHORT(command),
                         MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        });
    }
    // Needs the menu bar to exist already as a child of frameWidget; without one, the shortcuts
    // work but no item learns its keys.
    TellItemsTheirKeys(frameWidget, table);
}

MRESULT QtMenuProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    QMenuBar* bar = QtFrameMenuBar(hwnd);
    if (bar == nullptr) {
        return 0;
    }
    QWidget* owner = nullptr;
    // The messages handled here carry the item's id in the first half of mp1, so one lookup serves
    // them; an unknown id answers 0.
    QAction* action = FindItem(bar, SHORT1FROMMP(mp1), &owner);
    if (action == nullptr) {
        return 0;
    }
    switch (msg) {
        case MM_DELETEITEM:
            return DeleteItem(action, owner);
        case MM_SETITEMTEXT: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            action->setText(QtMnemonicText(text));
            action->setProperty(QT_MENU_TEXT, QByteArray(text != nullptr ? text : ""));
            return TRUE;
        }
        case MM_QUERYITEMTEXT:
            return QueryText(action, mp1, mp2);
        case MM_SETITEMATTR: {
            // The mask names the attributes to change and the value gives their new state: a mask
            // of MIA_CHECKED with a value of 0 removes the mark and leaves enabling alone.
            const USHORT mask = SHORT1FROMMP(mp2);
            const USHORT value = SHORT2FROMMP(mp2);
            if (mask & MIA_CHECKED) {
                action->setCheckable(true);
                action->setChecked(value & MIA_CHECKED);
            }
            if (mask & MIA_DISABLED) {
                action->setEnabled(!(value & MIA_DISABLED));
            }
            return TRUE;
        }
        case MM_QUERYITEMATTR: {
            const USHORT attributes =
                (action->isChecked() ? MIA_CHECKED : 0) | (action->isEnabled() ? 0 : MIA_DISABLED);
            return attributes & SHORT1FROMMP(mp2);
        }
        case MM_SELECTITEM:
            return SelectItem(action, owner);
        default:
            return 0;
    }
}
