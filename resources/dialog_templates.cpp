// SPDX-License-Identifier: MIT
#include <array>

#include "platform/resources.h"
#include "resources/ids.h"

namespace {

constexpr ULONG DIALOG_STYLE =
    WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER | FS_NOBYTEALIGN | FS_ICON;
constexpr ULONG HEADING_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER;
constexpr ULONG LABEL_STYLE = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_VCENTER;
// WS_TABSTOP marks the controls the Tab key stops at: the field and the buttons, not the static
// texts.
constexpr ULONG FIELD_STYLE = WS_VISIBLE | WS_TABSTOP | ES_RIGHT | ES_MARGIN;
// BS_DEFAULT lets Enter press OK, so only one button of a dialog carries it.
constexpr ULONG OK_STYLE = WS_VISIBLE | WS_TABSTOP | BS_DEFAULT;
constexpr ULONG CANCEL_STYLE = WS_VISIBLE | WS_TABSTOP;

// The heading says what the dialog sets; it names the dialog for assistive technology. The
// field texts are placeholders: each dialog procedure puts the current value in at once.
constexpr std::array<DlgItemTemplate, 5> intervalItems = {{
    {DlgItemClass::Static, "Time Interval", 0, -1, 50, 158, 8, HEADING_STYLE},
    {DlgItemClass::EntryField, "1", IDD_INTERVAL_FIELD, 27, 37, 12, 8, FIELD_STYLE},
    {DlgItemClass::Static, "Seconds per data point", 0, 47, 35, 106, 10, LABEL_STYLE},
    {DlgItemClass::PushButton, "OK", IDD_INTERVAL_OK, 27, 8, 38, 12, OK_STYLE},
    {DlgItemClass::PushButton, "Cancel", IDD_INTERVAL_CANCEL, 84, 8, 38, 12, CANCEL_STYLE},
}};

// After the id come x, y, width and height, with y counted upwards from the bottom: the buttons at
// 8 lie below the heading at 50. The heading runs from -1 to 157, so its centre is at 78, the
// middle of the 156 wide dialog.
constexpr std::array<DlgItemTemplate, 5> yMaxItems = {{
    {DlgItemClass::Static, "Y Axis Maximum", 0, -1, 50, 158, 8, HEADING_STYLE},
    {DlgItemClass::EntryField, "100", IDD_YMAX_FIELD, 30, 37, 21, 8, FIELD_STYLE},
    {DlgItemClass::Static, "Maximum for Y Axis", 0, 59, 35, 92, 10, LABEL_STYLE},
    {DlgItemClass::PushButton, "OK", IDD_YMAX_OK, 27, 8, 38, 12, OK_STYLE},
    {DlgItemClass::PushButton, "Cancel", IDD_YMAX_CANCEL, 84, 8, 38, 12, CANCEL_STYLE},
}};

// Points into the item array and takes the count from it, so the two cannot disagree.
constexpr DlgTemplate intervalDialog = {
    IDD_INTERVAL, 103, 105, 156, 62, DIALOG_STYLE, intervalItems.data(), intervalItems.size()};
constexpr DlgTemplate yMaxDialog = {
    IDD_YMAX, 109, 57, 156, 62, DIALOG_STYLE, yMaxItems.data(), yMaxItems.size()};

}  // namespace

// The answer points to a constant that lasts as long as the program, so the caller must not free
// it; an unknown id gives nullptr.
const DlgTemplate* ModuleDialog(USHORT dialogId) {
    switch (dialogId) {
        case IDD_INTERVAL:
            return &intervalDialog;
        case IDD_YMAX:
            return &yMaxDialog;
        default:
            return nullptr;
    }
}
