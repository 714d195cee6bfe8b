// SPDX-License-Identifier: MIT
// Dialogs from the program's templates driven with QTest, and the message box while the
// client's timer goes on ticking.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/doscalls.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_windows.h"
#include "resources/ids.h"
#include "tests/qt_window/window_test_support.h"

namespace {

// What TESTDLGPROC records and how it behaves. A test changes the settings before it runs the
// dialog and reads the records afterwards.
struct TestDialog {
    std::vector<Message> messages;
    std::string okText;  // what OK read from the field, with a buffer of 5
    bool dismissOnEscape = true;
    std::function<void(HWND)> onInit;
};

// Global because a dialog procedure is a plain function with no place for a test's state.
TestDialog testDialog;

// Logs every message before acting on it, so a message that dismisses the dialog is recorded too.
// The results differ by way of closing: 1 for OK, 2 for Cancel, 3 for Escape.
MRESULT TESTDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    testDialog.messages.push_back(Message{hwndDlg, msg, mp1, mp2, 0});
    switch (msg) {
        case WM_INITDLG:
            // Set before onInit runs, so that a test's hook can replace the "5" with its own text.
            WinSetDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, "5");
            if (testDialog.onInit) {
                testDialog.onInit(hwndDlg);
            }
            return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
        case WM_CHAR:
            if (SHORT2FROMMP(mp2) == VK_ESC && testDialog.dismissOnEscape) {
                WinDismissDlg(hwndDlg, 3);
            }
            return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDD_INTERVAL_OK) {
                // Room for four characters and the terminator: a field holding "12345" is read as
                // "1234".
                char text[5];
                WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, sizeof(text), text);
                testDialog.okText = text;
                WinDismissDlg(hwndDlg, 1);
            } else if (SHORT1FROMMP(mp1) == IDD_INTERVAL_CANCEL) {
                WinDismissDlg(hwndDlg, 2);
            }
            // Commands end here and are not passed to WinDefDlgProc, so a button closes the dialog
            // only through the two branches above.
            return 0;
        default:
            return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
}

// Runs action on the modal window as soon as it is up.
void WhenModal(const std::function<void(QWidget*)>& action) {
    // Call this before the blocking call that opens the window. It returns at once and the action
    // runs later, from the window's own event loop, which is why the lambda holds a copy of
    // action.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            // The timer stops before the action runs, because an action may process events itself
            // and a further tick would then start it a second time.
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start(5);
}

class DialogTest : public QtWindowTest {
  protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        // A fresh record also drops the previous test's onInit, whose captured references point to
        // locals that are gone.
        testDialog = TestDialog{};
        frame = CreateMainFrame(&client);
        ASSERT_NE(frame, 0u);
        // Creating the frame sends messages of its own; clearing them leaves the tests to count
        // from zero.
        ClearMessages();
    }
    // Blocks until the dialog is dismissed and returns the number given to WinDismissDlg, so
    // whatever closes it, WhenModal or onInit, must be set up first.
    USHORT RunDialog() {
        return WinDlgBox(HWND_DESKTOP, client, TESTDLGPROC, 0, IDD_INTERVAL, nullptr);
    }
    std::vector<Message> DialogMessages(USHORT msg) const {
        std::vector<Message> found;
        for (const Message& message : testDialog.messages) {
            if (message.msg == msg) {
                found.push_back(message);
            }
        }
        return found;
    }

    HWND frame = 0;
    HWND client = 0;
};

TEST_F(DialogTest, TypingAndEnterPressOkThroughTheProcedure) {
    QString shownAtStart;
    WhenModal([&](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        shownAtStart = field->text();
        field->clear();
        QTest::keyClicks(field, "12345");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(RunDialog(), 1);
    EXPECT_EQ(shownAtStart, QString("5"));
    ASSERT_FALSE(testDialog.messages.empty());
    EXPECT_EQ(testDialog.messages.front().msg, WM_INITDLG);
    EXPECT_EQ(testDialog.okText, "1234") << "a buffer of 5 holds four characters";

    // Five digits and Enter make six key messages. The low half of mp2 holds the character and the
    // high half the virtual key.
    const std::vector<Message> keys = DialogMessages(WM_CHAR);
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(SHORT1FROMMP(keys[0].mp2), '1');
    EXPECT_EQ(SHORT2FROMMP(keys[5].mp2), VK_NEWLINE);
    const std::vector<Message> commands = DialogMessages(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), IDD_INTERVAL_OK);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
}

TEST_F(DialogTest, AltWithALetterOrDigitTypesNothingIntoTheField) {
    WhenModal([&](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        field->clear();
        QTest::keyClicks(field, "12");
        QTest::keyClick(field, Qt::Key_Y, Qt::AltModifier);
        QTest::keyClick(field, Qt::Key_3, Qt::AltModifier);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(RunDialog(), 1);
    EXPECT_EQ(testDialog.okText, "12");
}

TEST_F(DialogTest, EscapeReachesTheProcedureAsVirtualKey) {
    WhenModal(
        [](QWidget* dialog) { QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape); });
    // Only the WM_CHAR branch dismisses with 3, so the result shows that the procedure closed the
    // dialog.
    EXPECT_EQ(RunDialog(), 3);
    const std::vector<Message> keys = DialogMessages(WM_CHAR);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(SHORT2FROMMP(keys[0].mp2), VK_ESC);
}

TEST_F(DialogTest, EscapeAloneDoesNotCloseTheDialog) {
    testDialog.dismissOnEscape = false;
    bool openAfterEscape = false;
    WhenModal([&](QWidget* dialog) {
        QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
        // Noted before Cancel is clicked. The click is still needed, since nothing else would end
        // the dialog and RunDialog would not return.
        openAfterEscape = dialog->isVisible();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "Cancel") {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    EXPECT_EQ(RunDialog(), 2);
    EXPECT_TRUE(openAfterEscape);
    // The single command is Cancel's: Escape must not have produced one as well.
    const std::vector<Message> commands = DialogMessages(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), IDD_INTERVAL_CANCEL);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
}

TEST_F(DialogTest, TheFieldIsReadAtMostBufferSizeLessOneCharacters) {
    struct Case {
        SHORT size;
        const char* read;
        USHORT count;
    };
    std::vector<std::pair<std::string, USHORT>> reads;
    // The whole check runs during WM_INITDLG, while the field already exists, so no key or timer
    // is needed.
    testDialog.onInit = [&](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, "12345");
        for (const Case c : {Case{1, "", 0}, Case{2, "1", 1}, Case{5, "1234", 4},
                             Case{7, "12345", 5}, Case{32, "12345", 5}}) {
            char buffer[32];
            // The filler makes any byte written too far show up.
            std::fill(std::begin(buffer), std::end(buffer), 'x');
            const USHORT count = WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, c.size, buffer);
            EXPECT_EQ(count, c.count);
            EXPECT_STREQ(buffer, c.read);
            // With size 5, count is 4: the terminator stands at index 4 and index 5 must still be
            // 'x'. With size 1, only index 0 is written.
            EXPECT_EQ(buffer[count + 1], 'x') << "nothing written past the terminator";
        }
        // Size 0 leaves no room even for a terminator, so the buffer has to stay as it was.
        char untouched[2] = "x";
        EXPECT_EQ(WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, 0, untouched), 0u);
        EXPECT_STREQ(untouched, "x");
        WinDismissDlg(hwndDlg, 4);
    };
    EXPECT_EQ(RunDialog(), 4) << "dismissed before its loop ran";
}

TEST_F(DialogTest, ControlsStandInDialogUnitsFromTheLowerLeft) {
    QRect okRect;
    QSize dialogSize;
    int charWidth = 0;
    int charHeight = 0;
    HWND fieldHandle = 0;
    bool fieldFocused = false;
    testDialog.onInit = [&](HWND hwndDlg) {
        QWidget* dialog = QtTopLevelOf(hwndDlg);
        const QFontMetrics metrics(dialog->font());
        charWidth = metrics.averageCharWidth();
        charHeight = metrics.height();
        dialogSize = dialog->size();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "OK") {
                okRect = button->geometry();
                EXPECT_TRUE(button->isDefault());
            }
        }
        fieldHandle = WinWindowFromID(hwndDlg, IDD_INTERVAL_FIELD);
        WinSetFocus(HWND_DESKTOP, fieldHandle);
        fieldFocused = dialog->focusWidget() == dialog->findChild<QLineEdit*>();
        WinDismissDlg(hwndDlg, 1);
    };
    RunDialog();
    // A horizontal unit is a quarter of the average character width and a vertical one an eighth
    // of the character height. With characters 8 wide and 16 high, 156 x 62 units give 312 x 124
    // pixels.
    EXPECT_EQ(dialogSize, QSize(156 * charWidth / 4, 62 * charHeight / 8));
    // OK: x 27, y 8, 38 x 12 units.
    EXPECT_EQ(okRect.left(), 27 * charWidth / 4);
    // 65 is 27 + 38, the button's right edge in units. One is taken off because QRect's right() is
    // the last pixel inside, as bottom() is below.
    EXPECT_EQ(okRect.right(), 65 * charWidth / 4 - 1);
    // Units count upwards from the bottom and Qt's pixels downwards from the top. The button's
    // upper edge is 8 + 12 = 20 units up, so 42 down: 84 pixels for a character height of 16.
    EXPECT_EQ(okRect.top(), (62 - 20) * charHeight / 8);
    EXPECT_EQ(okRect.bottom(), (62 - 8) * charHeight / 8 - 1);
    EXPECT_NE(fieldHandle, 0u);
    EXPECT_TRUE(fieldFocused);
}

// The box runs its own event loop: what the sampler posts meanwhile still reaches the client.
TEST_F(DialogTest, TheMessageBoxIsModalWhileTheWakeGoesOn) {
    int wakesWhileOpen = 0;
    QString title;
    QString text;
    int buttons = 0;
    // Starts as something other than the expected NoIcon, so the check cannot pass unless the box
    // was really looked at.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QWidget* owner = nullptr;
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), 0);
    // From here on, posting the semaphore reaches the client as WM_SEM1.
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = int(box->buttons().size());
        icon = box->icon();
        owner = box->parentWidget();
        // Counted just before the post, so that only the wake arriving while the box is open is
        // measured.
        const int before = Count(WM_SEM1);
        DosPostEventSem(hev);
        ProcessUntil([&] { return Count(WM_SEM1) > before; });
        wakesWhileOpen = Count(WM_SEM1) - before;
        // Pressing OK ends the box's loop; until then WinMessageBox below does not return.
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, frame, "Not Currently Implemented", "List Message Box", 0, 0),
        MBID_OK);
    EXPECT_EQ(wakesWhileOpen, 1);
    EXPECT_EQ(title, QString("List Message Box"));
    EXPECT_EQ(text, QString("Not Currently Implemented"));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // The box belongs to the frame's top-level widget, found from the handle passed as owner.
    EXPECT_EQ(owner, QtTopLevelOf(frame));
    WinAssociateEventSem(client, hev, 0);
    DosCloseEventSem(hev);
}

}  // namespace
