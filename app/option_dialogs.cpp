// SPDX-License-Identifier: MIT
#include "app/option_dialogs.h"
#include "app/monitor.h"

#include <cstdio>

#include "app/decimal.h"
#include "app/readout.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "shell/message.h"

namespace {

// Room for the value either dialog formats or reads.
constexpr size_t DIALOG_TEXT_SIZE = 8;

// The field reads stop short of the buffer: 4 characters for the interval, 6 for the maximum.
constexpr SHORT INTERVAL_READ_SIZE = 5;
constexpr SHORT YMAX_READ_SIZE = 7;

constexpr LONG INTERVAL_MIN = 1;
constexpr LONG INTERVAL_MAX = 60;
constexpr LONG YMAX_MIN = 1;
constexpr LONG YMAX_MAX = 65000;

constexpr USHORT DISMISS_RESULT = 1;

void FocusField(HWND hwndDlg, USHORT fieldId) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndDlg, fieldId));
}

// What tells the two dialogs apart; their procedures are otherwise the same.
struct OptionDialog {
    USHORT fieldId;
    USHORT okId;
    USHORT cancelId;
    const char* format;
    USHORT OptionsRecord::*value;
    void (*ok)(Monitor& monitor, HWND hwndDlg);
};

const OptionDialog intervalDialog = {
    IDD_INTERVAL_FIELD, IDD_INTERVAL_OK, IDD_INTERVAL_CANCEL, "%d", &OptionsRecord::secondsPerPoint,
    IntervalOk};
const OptionDialog yMaxDialog = {IDD_YMAX_FIELD,           IDD_YMAX_OK, IDD_YMAX_CANCEL, "%u",
                                 &OptionsRecord::yAxisMax, YMaxOk};

MRESULT OptionDialogProc(const OptionDialog& dialog, HWND hwndDlg, USHORT msg, MPARAM mp1,
                         MPARAM mp2) {
    // The dialog's Monitor comes with WM_INITDLG and stays with the dialog's window.
    if (msg == WM_INITDLG) {
        SetWindowUserPointer(hwndDlg, PVOIDFROMMP(mp2));
    }
    Monitor* found = static_cast<Monitor*>(WindowUserPointer(hwndDlg));
    if (found == nullptr) {
        return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
    Monitor& monitor = *found;
    const SettingsState& settings = monitor.settings;
    switch (msg) {
        case WM_INITDLG: {
            char dialogText[DIALOG_TEXT_SIZE];
            std::snprintf(dialogText, sizeof dialogText, dialog.format,
                          unsigned(settings.options.*dialog.value));
            WinSetDlgItemText(hwndDlg, dialog.fieldId, dialogText);
            break;
        }
        case WM_CHAR:
            // Escape is told by the virtual key alone, whatever the other flags say.
            if (SHORT2FROMMP(mp2) == VK_ESC) {
                WinDismissDlg(hwndDlg, DISMISS_RESULT);
            }
            break;
        case WM_COMMAND: {
            const USHORT id = SHORT1FROMMP(mp1);
            if (id == dialog.okId) {
                dialog.ok(monitor, hwndDlg);
            } else if (id == dialog.cancelId) {
                WinDismissDlg(hwndDlg, DISMISS_RESULT);
            }
            // Default dialog processing would close the dialog on any button, bad value or not.
            return 0;
        }
        default:
            break;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

}  // namespace

void IntervalOk(Monitor& monitor, HWND hwndDlg) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& interval = monitor.interval;
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    char dialogText[DIALOG_TEXT_SIZE];
    WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, INTERVAL_READ_SIZE, dialogText);
    const LONG v = DecimalToLong(dialogText);
    if (v < INTERVAL_MIN || v > INTERVAL_MAX) {
        ShowMessage(window, exchange, "Interval must be between 1 and 60");
        FocusField(hwndDlg, IDD_INTERVAL_FIELD);
        return;
    }
    if (v != settings.options.secondsPerPoint) {
        settings.options.secondsPerPoint = USHORT(v);
        // The moving average keeps its number of points; only a smoothing command derives it.
        RestartInterval(interval, history, exchange, settings);
        FollowReadout(monitor);
    }
    WinDismissDlg(hwndDlg, DISMISS_RESULT);
}

void YMaxOk(Monitor& monitor, HWND hwndDlg) {
    auto& settings = monitor.settings;
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    char dialogText[DIALOG_TEXT_SIZE];
    WinQueryDlgItemText(hwndDlg, IDD_YMAX_FIELD, YMAX_READ_SIZE, dialogText);
    const LONG v = DecimalToLong(dialogText);
    if (v == settings.options.yAxisMax) {
        WinDismissDlg(hwndDlg, DISMISS_RESULT);
        return;
    }
    if (v < YMAX_MIN || v > YMAX_MAX) {
        ShowMessage(window, exchange, "Y axis max must be between 1 and 65,000");
        FocusField(hwndDlg, IDD_YMAX_FIELD);
        return;
    }
    settings.options.yAxisMax = USHORT(v);
    WinDismissDlg(hwndDlg, DISMISS_RESULT);
}

MRESULT INTERVALDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    return OptionDialogProc(intervalDialog, hwndDlg, msg, mp1, mp2);
}

MRESULT YMAXDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    return OptionDialogProc(yMaxDialog, hwndDlg, msg, mp1, mp2);
}
