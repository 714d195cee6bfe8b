// SPDX-License-Identifier: MIT
// Dialogs from the program's templates and the message box, as both window layers must run
// them: the procedure hears WM_INITDLG first, reads its field within the buffer, and the default
// processing presses the default button on Enter and closes the dialog on a command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pmwin.h"
#include "resources/ids.h"
#include "tests/contract/contract_client.h"
#include "tests/contract/contract_layer.h"

namespace {

constexpr MPARAM KEY_DOWN = MPFROM2SHORT(0x0002, 1);

struct DialogRun {
    std::vector<USHORT> messages;
    std::vector<USHORT> commands;  // ids of the WM_COMMANDs, in order
    std::function<void(HWND)> onInit;
    // A command is passed on to the default processing instead of being answered here.
    bool passCommands = false;
};

DialogRun run;

MRESULT CONTRACTDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    run.messages.push_back(msg);
    switch (msg) {
        case WM_INITDLG:
            if (run.onInit) {
                run.onInit(hwndDlg);
            }
            return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
        case WM_COMMAND:
            run.commands.push_back(SHORT1FROMMP(mp1));
            if (run.passCommands) {
                return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
            }
            WinDismissDlg(hwndDlg, USHORT(100 + SHORT1FROMMP(mp1)));
            return 0;
        default:
            return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
}

class DialogContract : public ContractTest {
  protected:
    void SetUp() override {
        ContractTest::SetUp();
        run = DialogRun{};
        CreatePlacedFrame();
    }
    USHORT RunDialog() const {
        return WinDlgBox(HWND_DESKTOP, client, CONTRACTDLGPROC, 0, IDD_INTERVAL, nullptr);
    }
};

TEST_F(DialogContract, TheProcedureHearsWmInitDlgFirstAndReadsItsFieldWithinTheBuffer) {
    struct Case {
        SHORT size;
        const char* read;
        USHORT count;
    };
    run.onInit = [](HWND hwndDlg) {
        EXPECT_TRUE(WinSetDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, "12345"));
        for (const Case c :
             {Case{1, "", 0}, Case{2, "1", 1}, Case{5, "1234", 4}, Case{32, "12345", 5}}) {
            char buffer[32];
            std::fill(std::begin(buffer), std::end(buffer), 'x');
            EXPECT_EQ(WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, c.size, buffer), c.count);
            EXPECT_STREQ(buffer, c.read);
        }
        EXPECT_NE(WinWindowFromID(hwndDlg, IDD_INTERVAL_FIELD), 0u);
        EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, IDD_INTERVAL_FIELD)));
        WinDismissDlg(hwndDlg, 7);
    };
    EXPECT_EQ(RunDialog(), 7);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.front(), WM_INITDLG);
}

TEST_F(DialogContract, EnterPressesTheDefaultButtonThroughTheDefaultProcessing) {
    run.onInit = [](HWND hwndDlg) {
        WinDefDlgProc(hwndDlg, WM_CHAR, KEY_DOWN, MPFROM2SHORT(0, VK_NEWLINE));
    };
    EXPECT_EQ(RunDialog(), 100 + IDD_INTERVAL_OK);
    EXPECT_EQ(run.commands, std::vector<USHORT>{IDD_INTERVAL_OK});
}

TEST_F(DialogContract, ACommandPassedOnClosesTheDialogWithItsId) {
    run.passCommands = true;
    run.onInit = [](HWND hwndDlg) {
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDD_INTERVAL_CANCEL),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    };
    EXPECT_EQ(RunDialog(), IDD_INTERVAL_CANCEL);
}

TEST_F(DialogContract, EscapeLeftToTheDefaultProcessingClosesNothing) {
    run.onInit = [](HWND hwndDlg) {
        WinDefDlgProc(hwndDlg, WM_CHAR, KEY_DOWN, MPFROM2SHORT(0, VK_ESC));
        WinDismissDlg(hwndDlg, 9);
    };
    EXPECT_EQ(RunDialog(), 9);
    EXPECT_TRUE(run.commands.empty());
}

TEST_F(DialogContract, TheMessageBoxAnswersOk) {
    AnswerNextMessageBox();
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, frame, "Help Not Yet Available", "List Message Box", 0, 0),
        MBID_OK);
}

// A non-modal box returns at once and stands beside the frame; its closing reaches its owner
// with the box's window id and the button's result.
TEST_F(DialogContract, ANonModalBoxTellsItsOwnerWhenItIsClosed) {
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "Moving Average measured value 10733",
                            "List Message Box", 7, MB_NONMODAL),
              0);
    Settle();
    EXPECT_EQ(Count(WM_MSGBOXDISMISS), 0);

    CloseStandingMessageBox();
    ASSERT_TRUE(SettleUntil([] { return Count(WM_MSGBOXDISMISS) == 1; }));
    const Message dismissed = Last(WM_MSGBOXDISMISS);
    EXPECT_EQ(dismissed.hwnd, client);
    EXPECT_EQ(SHORT1FROMMP(dismissed.mp1), 7);
    EXPECT_EQ(SHORT1FROMMP(dismissed.mp2), MBID_OK);
}

TEST_F(DialogContract, TheReadoutShowsItsLatestTextUntilHidden) {
    EXPECT_EQ(ReadoutText(), "");
    EXPECT_TRUE(WinShowReadout(client, 20, 30, "10:00:00-10:00:05\nSwapping: 7 pages/s"));
    EXPECT_EQ(ReadoutText(), "10:00:00-10:00:05\nSwapping: 7 pages/s");
    EXPECT_TRUE(WinShowReadout(client, 25, 30, "moved"));
    EXPECT_EQ(ReadoutText(), "moved");
    EXPECT_TRUE(WinHideReadout(client));
    EXPECT_EQ(ReadoutText(), "");
}

}  // namespace
