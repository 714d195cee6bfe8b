// SPDX-License-Identifier: MIT
// What the Qt layer gives assistive technology, read through Qt's own accessibility interfaces
// on the offscreen platform: the plot named and described on demand only, the menu items named
// without their keys, and the dialogs, their field and buttons named.
#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "resources/ids.h"
#include "tests/qt_window/window_test_support.h"

namespace {

using AccessibleTest = QtWindowTest;

// Counts CountingDescriber's calls, so a test can tell whether and how often a description was
// built. It outlives a single test, so whoever checks it sets it to zero first.
int describes = 0;

// The call's number goes into the text, so "described 1" shows both that the text came from here
// and that it was the first call.
void CountingDescriber(HWND, char* text, ULONG size) {
    ++describes;
    std::snprintf(text, size, "described %d", describes);
}

// Walks breadth first with one vector as both queue and result: root comes first, then its
// children, then theirs. The loops go by index because push_back may reallocate the vector. Null
// children are left out, so callers may use each entry unchecked; root itself must not be null.
std::vector<QAccessibleInterface*> Tree(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> all = {root};
    for (size_t i = 0; i < all.size(); ++i) {
        for (int c = 0; c < all[i]->childCount(); ++c) {
            if (QAccessibleInterface* child = all[i]->child(c)) {
                all.push_back(child);
            }
        }
    }
    return all;
}

TEST_F(AccessibleTest, ThePlotIsAChartDescribedOnlyWhenAsked) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    describes = 0;
    ASSERT_TRUE(WinSetAccessibleText(client, "Pages per second", CountingDescriber));
    // Nothing listens offscreen: a change builds nothing.
    ASSERT_FALSE(QAccessible::isActive());
    // Each change is accepted, yet the count has to stay 0: the description is built when it is
    // read, not when the data changes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(WinAccessibleChanged(client));
    }
    EXPECT_EQ(describes, 0);

    QAccessibleInterface* plot = nullptr;
    // The plot is found by its role, not by its widget. A widget may have no interface, hence the
    // null check.
    for (QWidget* child : QtFrameWidget(frame)->findChildren<QWidget*>()) {
        QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(child);
        if (candidate != nullptr && candidate->role() == QAccessible::Chart) {
            plot = candidate;
        }
    }
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->text(QAccessible::Name), QString("Pages per second"));
    // This one read of the description makes the only call so far, which takes the count from 0 to
    // 1.
    EXPECT_EQ(plot->text(QAccessible::Description), QString("described 1"));
    EXPECT_EQ(describes, 1);
    EXPECT_FALSE(WinSetAccessibleText(0, "nothing", nullptr));
}

TEST_F(AccessibleTest, MenuItemsAreNamedWithoutTheirKeysWhichAreToldApart) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(QtFrameMenuBar(frame));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> names;
    QString saveKey;
    for (QAccessibleInterface* node : Tree(bar)) {
        if (node->role() != QAccessible::MenuItem) {
            continue;
        }
        const QString name = node->text(QAccessible::Name);
        names.push_back(name.toStdString());
        // A tab would mean the key's text is still attached; & is Qt's mark for a mnemonic and ~
        // Presentation Manager's.
        EXPECT_FALSE(name.contains('\t') || name.contains('&') || name.contains('~'))
            << name.toStdString();
        // saveKey stays empty unless this item turns up, so the F4 check at the end also fails
        // when the item is missing.
        if (name == "Save Config") {
            saveKey = node->text(QAccessible::Accelerator);
            EXPECT_NE(node->actionInterface(), nullptr);
            EXPECT_EQ(node->parent()->role(), QAccessible::PopupMenu);
        }
    }
    for (const char* expected : {"Display", "Control", "Save Config", "Quit without saving", "Exit",
                                 "Smoothing", "15 second average", "F1=Help"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    EXPECT_EQ(saveKey, QString("F4"));
}

// The handle of the running dialog, taken from WM_INITDLG, because the timer below knows only the
// widget and WinDismissDlg needs the handle.
HWND openDialog = 0;

MRESULT PlainDialogProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        openDialog = hwnd;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(AccessibleTest, DialogsTheirFieldsAndButtonsAreNamed) {
    HWND client = 0;
    ASSERT_NE(CreateMainFrame(&client), 0u);
    struct Case {
        USHORT dialog;
        const char* heading;
        const char* field;
    };
    for (const Case c : {Case{IDD_INTERVAL, "Time Interval", "Seconds per data point"},
                         Case{IDD_YMAX, "Y Axis Maximum", "Maximum for Y Axis"}}) {
        SCOPED_TRACE(c.field);
        QString dialogName;
        std::vector<std::pair<QAccessible::Role, QString>> items;
        // WinDlgBox returns only once the dialog is dismissed, so a timer started beforehand reads
        // the dialog from within its event loop.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                return;
            }
            // Stopped first, so that one dialog is read once. The timer's own slot is still
            // running here, so it is deleted later, not at once.
            poll->stop();
            poll->deleteLater();
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(modal);
            dialogName = dialog->text(QAccessible::Name);
            for (QAccessibleInterface* node : Tree(dialog)) {
                // Role and name are copied because the interfaces do not outlast the dialog's
                // widgets, and the checks run after it has closed.
                items.emplace_back(node->role(), node->text(QAccessible::Name));
            }
            WinDismissDlg(openDialog, 1);
        });
        poll->start(5);
        WinDlgBox(HWND_DESKTOP, client, PlainDialogProc, 0, c.dialog, nullptr);
        EXPECT_EQ(dialogName, QString(c.heading));
        const auto has = [&](QAccessible::Role role, const QString& name) {
            return std::find(items.begin(), items.end(), std::make_pair(role, name)) != items.end();
        };
        EXPECT_TRUE(has(QAccessible::EditableText, c.field));
        EXPECT_TRUE(has(QAccessible::Button, "OK"));
        EXPECT_TRUE(has(QAccessible::Button, "Cancel"));
    }
}

}  // namespace
