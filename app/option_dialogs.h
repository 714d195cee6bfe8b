// SPDX-License-Identifier: MIT
// The two option dialogs through which the interval and the Y-axis maximum are typed in, and
// their OK handlers.
#pragma once

#include "platform/pmtypes.h"

struct Monitor;

MRESULT INTERVALDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT YMAXDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2);

void IntervalOk(Monitor& monitor, HWND hwndDlg);
void YMaxOk(Monitor& monitor, HWND hwndDlg);
