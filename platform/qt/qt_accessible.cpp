// SPDX-License-Identifier: MIT
#include "platform/qt/qt_accessible.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_windows.h"

namespace {

// Longer than any description the program writes.
constexpr ULONG DESCRIPTION_SIZE = 512;

// What one window tells assistive technology. The QPointer turns null when Qt destroys the widget,
// so an entry left behind cannot match a live widget; the next WinSetAccessibleText drops it.
struct Described {
    QPointer<QWidget> widget;
    HWND hwnd;
    QString name;
    PFNDESCRIBE describe;
};

// Holds at most one entry for a live widget, because WinSetAccessibleText erases the old one
// before it adds the new.
std::vector<Described> described;

// The pointer leads into the vector, so it holds only until WinSetAccessibleText next changes the
// list; use it at once and do not keep it.
const Described* DescribedOf(const QObject* widget) {
    for (const Described& entry : described) {
        if (entry.widget == widget) {
            return &entry;
        }
    }
    return nullptr;
}

// The plot: a chart, named by the program, whose description the program writes when asked, so
// that nothing is written while no one asks.
class ClientAccessible : public QAccessibleWidget {
  public:
    explicit ClientAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}

    // The entry is looked up on each call, so a name or description function replaced later takes
    // effect without a new interface object. Other kinds of text, and a widget without an entry,
    // get Qt's own answer.
    QString text(QAccessible::Text t) const override {
        const Described* entry = DescribedOf(object());
        if (entry != nullptr && t == QAccessible::Name) {
            return entry->name;
        }
        if (entry != nullptr && t == QAccessible::Description && entry->describe != nullptr) {
            // Zeroed, so a description function that writes nothing yields an empty text.
            char text[DESCRIPTION_SIZE] = {};
            entry->describe(entry->hwnd, text, sizeof text);
            return QtText(text);
        }
        return QAccessibleWidget::text(t);
    }
};

// The text before the key hint, without the mnemonic's mark: "Save &Config\tF4" is "Save Config".
QString ItemName(const QString& text) {
    QString name = text.section(QLatin1Char('\t'), 0, 0);
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Skips the mark and takes the next character as it stands, so "R&&D" becomes "R&D". A
        // mark that ends the text has nothing to follow it and is kept.
        if (name.at(i) == QLatin1Char('&') && i + 1 < name.size()) {
            ++i;
        }
        out.append(name.at(i));
    }
    return out;
}

// A menu item as Qt's own item describes it, but named without the key hint that the menu
// shows beside it: the key of its command, shown or not, is told as the item's shortcut.
class MenuItemAccessible : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit MenuItemAccessible(QAction* action) : QAccessibleObject(action) {}

    // The cast holds because the constructor takes nothing but a QAction. Once that action is
    // deleted object() is null, which isValid tests before anything else follows the pointer.
    QAction* action() const { return static_cast<QAction*>(object()); }

    // The menu or menu bar that shows the item.
    QWidget* owner() const {
        // An action can be attached to other objects as well; those are passed over and the first
        // menu or menu bar found counts.
        for (QObject* associated : action()->associatedObjects()) {
            if (qobject_cast<QMenu*>(associated) != nullptr ||
                qobject_cast<QMenuBar*>(associated) != nullptr) {
                return static_cast<QWidget*>(associated);
            }
        }
        return nullptr;
    }

    // The order matters: owner() follows the action, so the base class must first confirm that it
    // still exists.
    bool isValid() const override { return QAccessibleObject::isValid() && owner() != nullptr; }
    QWindow* window() const override {
        const QWidget* shownIn = owner();
        return shownIn != nullptr ? shownIn->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(owner());
    }
    // A submenu is the only child an item can have, always at index 0.
    int childCount() const override { return action()->menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && action()->menu() != nullptr
                   ? QAccessible::queryAccessibleInterface(action()->menu())
                   : nullptr;
    }
    // Compares the objects behind the interfaces, not the interface pointers.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && action()->menu() != nullptr &&
                       child->object() == action()->menu()
                   ? 0
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* submenu = child(0);
        return submenu != nullptr && submenu->rect().contains(x, y) ? submenu : nullptr;
    }
    QRect rect() const override {
        QWidget* shownIn = owner();
        QRect rect;
        if (auto* bar = qobject_cast<QMenuBar*>(shownIn)) {
            rect = bar->actionGeometry(action());
        } else if (auto* menu = qobject_cast<QMenu*>(shownIn)) {
            rect = menu->actionGeometry(action());
        }
        // actionGeometry is relative to the menu, while accessibility wants screen coordinates: an
        // item at (10, 0) in a bar whose corner is at (200, 100) is reported at (210, 100).
        return shownIn != nullptr ? rect.translated(shownIn->mapToGlobal(QPoint(0, 0))) : rect;
    }
    QAccessible::Role role() const override {
        return action()->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QWidget* shownIn = owner();
        // An item in a closed menu counts as invisible even though its action is visible.
        state.invisible = shownIn == nullptr || !shownIn->isVisible() || !action()->isVisible();
        if (const auto* menu = qobject_cast<const QMenu*>(shownIn)) {
            state.focused = menu->activeAction() == action();
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(shownIn)) {
            state.focused = bar->activeAction() == action();
        }
        state.disabled = action()->isSeparator() || !action()->isEnabled();
        state.checkable = action()->isCheckable();
        state.checked = action()->isChecked();
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return ItemName(action()->text());
        }
        if (t == QAccessible::Accelerator) {
            return key();
        }
        return QString();
    }
    // The first key of the item's command in the key table, which the menu shows beside the
    // items that show one; else the key shown beside it. One key alone: AT-SPI reads a binding
    // of several, joined by ';', as mnemonic, path and shortcut.
    QString key() const {
        const QStringList keys = action()->property(QT_MENU_KEYS).toStringList();
        // Without keys in the property, the part after the tab is used: "F4" from "Save
        // &Config\tF4", and an empty string where there is no tab.
        return !keys.isEmpty() ? keys.first() : action()->text().section(QLatin1Char('\t'), 1);
    }
    // The cast to the interface type is needed: the class has two bases, and a bare this turned
    // into void* would not point at the action interface's part.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    // An item offers exactly one action, by whether it has a submenu; a separator offers none.
    QStringList actionNames() const override {
        if (action()->isSeparator()) {
            return {};
        }
        return {action()->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    // Whether the item is enabled is read at the time of the call, so a request for a disabled
    // item has no effect. Pressing goes through trigger(), which runs whatever is connected to the
    // action, as a user's choice would.
    void doAction(const QString& name) override {
        if (!action()->isEnabled()) {
            return;
        }
        if (name == pressAction()) {
            action()->trigger();
        } else if (name == showMenuAction()) {
            // QMenuBar and QMenu each have their own setActiveAction and share no base class that
            // declares it, hence the two casts.
            if (auto* bar = qobject_cast<QMenuBar*>(owner())) {
                bar->setActiveAction(action());
            } else if (auto* menu = qobject_cast<QMenu*>(owner())) {
                menu->setActiveAction(action());
            }
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        const QString shortcut = key();
        // The key belongs to pressing alone; without one the list is empty rather than holding an
        // empty string.
        return name == pressAction() && !shortcut.isEmpty() ? QStringList{shortcut} : QStringList{};
    }
};

// Qt calls this when it needs an interface for an object, and takes ownership of what is returned.
// The properties decide, not the class name passed in: only actions with QT_MENU_TEXT and widgets
// with ACCESSIBLE_CLIENT set are served, and nullptr leaves the others to Qt's own interfaces.
QAccessibleInterface* LayerInterface(const QString&, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object);
        action != nullptr && action->property(QT_MENU_TEXT).isValid()) {
        return new MenuItemAccessible(action);
    }
    if (auto* widget = qobject_cast<QWidget*>(object);
        widget != nullptr && widget->property(ACCESSIBLE_CLIENT).toBool()) {
        return new ClientAccessible(widget);
    }
    return nullptr;
}

}  // namespace

// Repeated calls do nothing. Qt keeps the interface it has made for an object, so this has to run
// before assistive technology first asks about the menus and clients.
void QtInstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(LayerInterface);
    }
}

BOOL WinSetAccessibleText(HWND hwnd, const char* name, PFNDESCRIBE describe) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || !entry->widget) {
        return FALSE;
    }
    // One pass removes both this widget's former entry and those whose widgets are gone, so the
    // list does not grow as windows come and go.
    std::erase_if(described, [&](const Described& old) {
        return old.widget == nullptr || old.widget == entry->widget;
    });
    described.push_back({entry->widget, hwnd, QtText(name), describe});
    // A client's name is answered from the list by ClientAccessible; for other widgets Qt's
    // interface answers, and it reads the name from the widget itself.
    if (!entry->widget->property(ACCESSIBLE_CLIENT).toBool()) {
        entry->widget->setAccessibleName(QtText(name));
    }
    return TRUE;
}

// Only announces the change; the new text is written when the listener asks ClientAccessible for
// it. While nothing listens the answer is TRUE for any handle, since the window is not looked up.
BOOL WinAccessibleChanged(HWND hwnd) {
    // Nothing is built while no assistive technology listens.
    if (!QAccessible::isActive()) {
        return TRUE;
    }
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || !entry->widget) {
        return FALSE;
    }
    QAccessibleEvent event(entry->widget.data(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    return TRUE;
}
