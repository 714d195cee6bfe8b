// SPDX-License-Identifier: MIT
// Modal dialogs built from the program's templates, their controls, and the routing of their
// buttons and keys through the dialog procedure.
#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/pmwin.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_windows.h"
#include "platform/resources.h"

namespace {

constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DELETE = 0x1B;

constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG DT_RIGHT = 0x0200;
// An entry field's default text limit.
constexpr int ENTRY_FIELD_LIMIT = 32;
// QLineEdit keeps two pixels of padding on each side of its text and one for the cursor.
constexpr int LINE_EDIT_PADDING = 2 + 2 + 1;

struct VirtualKey {
    int qtKey;
    USHORT vk;
};

constexpr VirtualKey VIRTUAL_KEYS[] = {
    {Qt::Key_Escape, VK_ESC},          {Qt::Key_Return, VK_NEWLINE}, {Qt::Key_Enter, VK_ENTER},
    {Qt::Key_Backspace, VK_BACKSPACE}, {Qt::Key_Tab, VK_TAB},        {Qt::Key_Backtab, VK_BACKTAB},
    {Qt::Key_Space, VK_SPACE},         {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},           {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},           {Qt::Key_Delete, VK_DELETE},
};

USHORT VirtualKeyOf(int qtKey) {
    for (const VirtualKey& key : VIRTUAL_KEYS) {
        if (key.qtKey == qtKey) {
            return key.vk;
        }
    }
    return 0;
}

bool DialogKey(HWND hwndDlg, QDialog* dialog, QObject* watched, QKeyEvent* event);

class DialogWidget : public QDialog {
  public:
    explicit DialogWidget(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {}

    HWND hwnd = 0;
    bool dismissed = false;
    USHORT result = 0;
    // Set by the default processing of WM_CHAR: Qt's own handling of the key goes on.
    bool passKey = false;

    // Only the procedure ends the dialog, through WinDismissDlg; Escape reaches it as WM_CHAR.
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (!dismissed) {
            event->ignore();
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            return DialogKey(hwnd, this, watched, static_cast<QKeyEvent*>(event));
        }
        return QDialog::eventFilter(watched, event);
    }
};

DialogWidget* DialogAt(HWND hwndDlg) {
    const WindowEntry* entry = QtWindowAt(hwndDlg);
    if (entry == nullptr || entry->kind != WindowKind::Dialog) {
        return nullptr;
    }
    return static_cast<DialogWidget*>(entry->widget.data());
}

QWidget* ItemWidget(HWND hwndDlg, USHORT itemId) {
    const WindowEntry* item = QtWindowAt(QtFindChild(hwndDlg, itemId));
    return item != nullptr && item->kind == WindowKind::DialogItem ? item->widget.data() : nullptr;
}

// The key goes to the procedure first, once, from the widget that has the focus.
bool DialogKey(HWND hwndDlg, QDialog* dialog, QObject* watched, QKeyEvent* event) {
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus != nullptr && dialog->isAncestorOf(focus);
    if (watched != (focusInside ? static_cast<const QObject*>(focus) : dialog)) {
        return false;
    }
    auto* widget = static_cast<DialogWidget*>(dialog);
    const USHORT vk = VirtualKeyOf(event->key());
    const QByteArray text = event->text().toLatin1();
    const USHORT character = text.size() == 1 ? USHORT(uchar(text[0])) : 0;
    const USHORT flags = (vk != 0 ? KC_VIRTUALKEY : 0) | (character != 0 ? KC_CHAR : 0);
    widget->passKey = false;
    WinSendMsg(hwndDlg, WM_CHAR, MPFROM2SHORT(flags, USHORT(event->isAutoRepeat() ? 2 : 1)),
               MPFROM2SHORT(character, vk));
    if (DialogAt(hwndDlg) != widget || widget->dismissed) {
        return true;
    }
    // A Qt entry field would type Alt with a letter or digit as that character; here such a key
    // chooses nothing, so it goes no further than the procedure.
    if ((event->modifiers() & Qt::AltModifier) && character != 0) {
        return true;
    }
    return !widget->passKey;
}

// Enter presses the button that has the focus, otherwise the default button.
void PressDefaultButton(HWND hwndDlg) {
    const DialogWidget* dialog = DialogAt(hwndDlg);
    QPushButton* pressed = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (pressed == nullptr || !dialog->isAncestorOf(pressed)) {
        pressed = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                pressed = button;
            }
        }
    }
    if (pressed != nullptr && pressed->isEnabled()) {
        pressed->click();
    }
}

QWidget* NewItemWidget(HWND hwndDlg, QDialog* dialog, const DlgItemTemplate& item) {
    switch (item.itemClass) {
        case DlgItemClass::Static: {
            auto* label = new QLabel(QtText(item.text), dialog);
            Qt::Alignment alignment = (item.style & DT_CENTER)  ? Qt::AlignHCenter
                                      : (item.style & DT_RIGHT) ? Qt::AlignRight
                                                                : Qt::AlignLeft;
            alignment |= (item.style & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
            label->setAlignment(alignment);
            return label;
        }
        case DlgItemClass::EntryField: {
            auto* field = new QLineEdit(QtText(item.text), dialog);
            field->setMaxLength(ENTRY_FIELD_LIMIT);
            field->setAlignment((item.style & ES_RIGHT)    ? Qt::AlignRight
                                : (item.style & ES_CENTER) ? Qt::AlignHCenter
                                                           : Qt::AlignLeft);
            field->setTextMargins(0, 0, 0, 0);
            return field;
        }
        case DlgItemClass::PushButton: {
            auto* button = new QPushButton(QtMnemonicText(item.text), dialog);
            button->setAutoDefault(false);
            button->setDefault(item.style & BS_DEFAULT);
            const USHORT id = item.id;
            QObject::connect(button, &QPushButton::clicked, button, [hwndDlg, id] {
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            });
            return button;
        }
    }
    return nullptr;
}

// Dialog units: a quarter of the average character width across, an eighth of the character
// height up, from the dialog's lower-left corner.
struct DialogUnits {
    int charWidth;
    int charHeight;
    int dialogHeight;  // in dialog units

    int X(int x) const { return x * charWidth / 4; }
    int Top(int y) const { return (dialogHeight - y) * charHeight / 8; }
    QRect Rect(int x, int y, int cx, int cy) const {
        return QRect(QPoint(X(x), Top(y + cy)), QPoint(X(x + cx) - 1, Top(y) - 1));
    }
};

// The static text that labels an entry field: on the field's row, the nearest one beside it.
const DlgItemTemplate* LabelOf(const DlgTemplate& dlg, const DlgItemTemplate& field) {
    const DlgItemTemplate* label = nullptr;
    int nearest = 0;
    for (size_t i = 0; i < dlg.count; i++) {
        const DlgItemTemplate& item = dlg.items[i];
        const bool sameRow = item.y < field.y + field.cy && field.y < item.y + item.cy;
        if (item.itemClass != DlgItemClass::Static || !sameRow) {
            continue;
        }
        const int gap = item.x >= field.x + field.cx ? item.x - (field.x + field.cx)
                                                     : field.x - (item.x + item.cx);
        if (label == nullptr || gap < nearest) {
            label = &item;
            nearest = gap;
        }
    }
    return label;
}

// Assistive technology names the dialog by its heading, the first centred text, and each entry
// field by the text beside it; buttons are named by their own text.
void NameForAssistiveTechnology(HWND hwndDlg, QDialog* dialog, const DlgTemplate& dlg) {
    for (size_t i = 0; i < dlg.count; i++) {
        const DlgItemTemplate& item = dlg.items[i];
        if (item.itemClass == DlgItemClass::Static && (item.style & DT_CENTER) &&
            dialog->accessibleName().isEmpty()) {
            dialog->setAccessibleName(QtText(item.text));
        }
        if (item.itemClass != DlgItemClass::EntryField) {
            continue;
        }
        QWidget* field = ItemWidget(hwndDlg, item.id);
        if (const DlgItemTemplate* label = LabelOf(dlg, item); label != nullptr && field) {
            field->setAccessibleName(QtText(label->text));
            for (QLabel* shown : dialog->findChildren<QLabel*>()) {
                if (shown->text() == QtText(label->text)) {
                    shown->setBuddy(field);
                }
            }
        }
    }
}

HWND BuildDialog(HWND parent, HWND owner, PFNWP proc, const DlgTemplate& dlg) {
    const HWND hwndDlg = QtNewWindow(WindowKind::Dialog);
    WindowEntry* entry = QtWindowAt(hwndDlg);
    if (entry == nullptr) {
        return 0;
    }
    auto* dialog = new DialogWidget(QtTopLevelOf(owner));
    dialog->hwnd = hwndDlg;
    dialog->installEventFilter(dialog);
    entry->id = dlg.id;
    entry->owner = owner;
    entry->parent = parent;
    entry->proc = proc;
    entry->widget = dialog;

    const QFontMetrics metrics(dialog->font());
    const DialogUnits units{std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height()),
                            dlg.cy};
    dialog->setFixedSize(units.X(dlg.cx), units.Top(0));
    // The dialog border that the frameless window does not get from the window manager.
    auto* border = new QFrame(dialog);
    border->setFrameStyle(QFrame::Panel | QFrame::Raised);
    border->setLineWidth(2);
    border->setGeometry(dialog->rect());

    for (size_t i = 0; i < dlg.count; i++) {
        const DlgItemTemplate& item = dlg.items[i];
        const HWND hwndItem = QtNewWindow(WindowKind::DialogItem);
        WindowEntry* itemEntry = QtWindowAt(hwndItem);
        if (itemEntry == nullptr) {
            break;
        }
        QWidget* widget = NewItemWidget(hwndDlg, dialog, item);
        QRect rect = units.Rect(item.x, item.y, item.cx, item.cy);
        if (item.itemClass == DlgItemClass::EntryField && (item.style & ES_MARGIN)) {
            // The margin is drawn around the field's rectangle, not inside it.
            rect.adjust(-units.charWidth / 2, -units.charHeight / 4, units.charWidth / 2,
                        units.charHeight / 4);
        }
        if (item.itemClass == DlgItemClass::EntryField) {
            // The template's width is for the text; the toolkit's frame and padding come on top,
            // or five digits of a Y maximum would not fit the field.
            const int frame =
                widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
            const int extra = 2 * frame + LINE_EDIT_PADDING;
            rect.adjust(-extra / 2, 0, extra - extra / 2, 0);
        }
        widget->setGeometry(rect);
        widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        widget->setVisible(item.style & WS_VISIBLE);
        widget->installEventFilter(dialog);
        itemEntry->id = item.id;
        itemEntry->owner = hwndDlg;
        itemEntry->parent = hwndDlg;
        itemEntry->widget = widget;
    }
    NameForAssistiveTechnology(hwndDlg, dialog, dlg);
    return hwndDlg;
}

}  // namespace

USHORT WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE, USHORT dialogId,
                 void* createParams) {
    const DlgTemplate* dlg = ModuleDialog(dialogId);
    if (dlg == nullptr || dialogProc == nullptr || QApplication::instance() == nullptr) {
        return 0;
    }
    const HWND hwndDlg = BuildDialog(parent, owner, dialogProc, *dlg);
    DialogWidget* dialog = DialogAt(hwndDlg);
    if (dialog == nullptr) {
        return 0;
    }
    QWidget* firstTabStop = nullptr;
    HWND firstTabStopHandle = 0;
    for (size_t i = 0; i < dlg->count && firstTabStop == nullptr; i++) {
        if (dlg->items[i].style & WS_TABSTOP) {
            firstTabStopHandle = QtFindChild(hwndDlg, dlg->items[i].id);
            firstTabStop = ItemWidget(hwndDlg, dlg->items[i].id);
        }
    }
    const MRESULT focusChanged =
        WinSendMsg(hwndDlg, WM_INITDLG, MPARAM(firstTabStopHandle), MPFROMP(createParams));
    if (!focusChanged && firstTabStop != nullptr) {
        firstTabStop->setFocus(Qt::OtherFocusReason);
    }
    if (!dialog->dismissed) {
        QtRunModal(*dialog);
    }
    const USHORT result = dialog->result;
    for (size_t i = 0; i < dlg->count; i++) {
        while (const HWND item = QtFindChild(hwndDlg, dlg->items[i].id)) {
            QtFreeWindow(item);
        }
    }
    QtFreeWindow(hwndDlg);
    delete dialog;
    return result;
}

BOOL WinDismissDlg(HWND hwndDlg, USHORT result) {
    DialogWidget* dialog = DialogAt(hwndDlg);
    if (dialog == nullptr) {
        return FALSE;
    }
    dialog->dismissed = true;
    dialog->result = result;
    dialog->done(result);
    return TRUE;
}

// Enter presses the default button, and a command the procedure passes on closes the dialog
// with its id.
MRESULT WinDefDlgProc(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    DialogWidget* dialog = DialogAt(hwndDlg);
    if (dialog == nullptr) {
        return 0;
    }
    if (msg == WM_COMMAND) {
        if (!dialog->dismissed) {
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        }
        return 0;
    }
    if (msg != WM_CHAR) {
        return 0;
    }
    const USHORT vk = SHORT2FROMMP(mp2);
    if (vk == VK_NEWLINE || vk == VK_ENTER) {
        PressDefaultButton(hwndDlg);
    } else if (vk != VK_ESC) {
        dialog->passKey = true;
    }
    return 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, USHORT itemId, const char* text) {
    QWidget* widget = ItemWidget(hwndDlg, itemId);
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        field->setText(QtText(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(QtText(text));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(QtMnemonicText(text));
    } else {
        return FALSE;
    }
    return TRUE;
}

USHORT WinQueryDlgItemText(HWND hwndDlg, USHORT itemId, SHORT bufferSize, char* buffer) {
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    QWidget* widget = ItemWidget(hwndDlg, itemId);
    QString text;
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        text = field->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        text = button->text();
    }
    // One byte per character, so the count of characters is the count of bytes.
    const QByteArray bytes = text.left(bufferSize - 1).toLatin1();
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    return USHORT(bytes.size());
}
