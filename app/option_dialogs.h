// SPDX-License-Identifier: MIT
// The two option dialogs through which the interval and the Y-axis maximum are typed in, and
// their OK handlers.
#pragma once

#include "platform/pmtypes.h"

MRESULT INTERVALDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT YMAXDLGPROC(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2);

void IntervalOk(HWND hwndDlg);
void YMaxOk(HWND hwndDlg);
