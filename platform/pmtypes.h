// SPDX-License-Identifier: MIT
// Types, handles, message numbers and constants of the platform layer.
// Handles are 32-bit (the stored position record holds them); message parameters and results
// are pointer-sized, so an address travels in one as a plain cast. Stored records are packed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian byte images");

using BOOL = uint32_t;
using UCHAR = uint8_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using ULONG = uint32_t;
using LONG = int32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using HAB = uint32_t;
using HMQ = uint32_t;
using HWND = uint32_t;
using HPS = uint32_t;
using HDC = uint32_t;
using HRGN = uint32_t;
using HPOINTER = uint32_t;
using HMODULE = uint32_t;
using SEL = uint16_t;
using TID = uint16_t;
using HEV = uint32_t;

using MPARAM = uintptr_t;
using MRESULT = uintptr_t;
using PFNWP = MRESULT (*)(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPARAM(lo) | (MPARAM(hi) << 16);
}
constexpr MPARAM MPFROMSHORT(USHORT s) {
    return MPARAM(s);
}
constexpr USHORT SHORT1FROMMP(MPARAM mp) {
    return USHORT(mp & 0xFFFF);
}
constexpr USHORT SHORT2FROMMP(MPARAM mp) {
    return USHORT(mp >> 16);
}
inline MPARAM MPFROMP(const void* address) {
    return reinterpret_cast<MPARAM>(address);
}
inline void* PVOIDFROMMP(MPARAM mp) {
    return reinterpret_cast<void*>(mp);
}

struct POINTL {
    LONG x;
    LONG y;
};

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

#pragma pack(push, 1)
// Window position record; its 18 bytes travel inside the stored settings.
struct SWP {
    USHORT fs;
    SHORT cy;
    SHORT cx;
    SHORT y;
    SHORT x;
    HWND hwndInsertBehind;
    HWND hwnd;
};
#pragma pack(pop)
static_assert(sizeof(SWP) == 18);
static_assert(offsetof(SWP, fs) == 0 && offsetof(SWP, cy) == 2 && offsetof(SWP, cx) == 4 &&
              offsetof(SWP, y) == 6 && offsetof(SWP, x) == 8 &&
              offsetof(SWP, hwndInsertBehind) == 10 && offsetof(SWP, hwnd) == 14);

// Transform matrix: scale and shear elements are 16.16 fixed point, lM13/lM23 plain.
struct MATRIXLF {
    LONG fxM11;
    LONG fxM12;
    LONG lM13;
    LONG fxM21;
    LONG fxM22;
    LONG lM23;
    LONG lM31;
    LONG lM32;
    LONG lM33;
};

// The font metrics the system reads; sizes are in the presentation space's page units.
struct FONTMETRICS {
    LONG lAveCharWidth;
    LONG lMaxBaselineExt;
    LONG lMaxAscender;
    LONG lMaxDescender;
};

struct QMSG {
    HWND hwnd;
    USHORT msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
};

// Task-list entry.
struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    ULONG hprog;
    USHORT idProcess;
    USHORT idSession;
    UCHAR uchVisibility;
    UCHAR fbJump;
    char szSwtitle[61];
    UCHAR bProgType;
};

// Well-known window handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;

// Messages.
inline constexpr USHORT WM_CREATE = 0x0001;
inline constexpr USHORT WM_DESTROY = 0x0002;
inline constexpr USHORT WM_MOVE = 0x0006;
inline constexpr USHORT WM_SIZE = 0x0007;
inline constexpr USHORT WM_COMMAND = 0x0020;
inline constexpr USHORT WM_SYSCOMMAND = 0x0021;
inline constexpr USHORT WM_PAINT = 0x0023;
inline constexpr USHORT WM_CLOSE = 0x0029;
inline constexpr USHORT WM_QUIT = 0x002A;
inline constexpr USHORT WM_INITMENU = 0x0033;
inline constexpr USHORT WM_INITDLG = 0x003B;
inline constexpr USHORT WM_UPDATEFRAME = 0x0042;
inline constexpr USHORT WM_TRACKFRAME = 0x0045;
inline constexpr USHORT WM_MINMAXFRAME = 0x0046;
// An event semaphore associated with the window was posted (WinAssociateEventSem).
inline constexpr USHORT WM_SEM1 = 0x0043;
inline constexpr USHORT WM_MOUSEMOVE = 0x0070;
inline constexpr USHORT WM_BUTTON1DOWN = 0x0071;
inline constexpr USHORT WM_BUTTON1DBLCLK = 0x0073;
inline constexpr USHORT WM_CHAR = 0x007A;
// The pointer has left the window.
inline constexpr USHORT WM_MOUSELEAVE = 0x041F;
// Sent to the owner of a non-modal message box when the user has closed it: the box's window
// id in the low word of mp1, the button's result in mp2.
inline constexpr USHORT WM_MSGBOXDISMISS = 0x010F;

// Menu messages.
inline constexpr USHORT MM_SELECTITEM = 0x0189;
inline constexpr USHORT MM_DELETEITEM = 0x0181;
inline constexpr USHORT MM_SETITEMTEXT = 0x018E;
inline constexpr USHORT MM_SETITEMATTR = 0x0192;
inline constexpr USHORT MM_QUERYITEMATTR = 0x0193;
inline constexpr USHORT MM_QUERYITEMTEXT = 0x018B;

// Command sources in the low word of WM_COMMAND's second parameter.
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// Menu item styles and attributes.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_BUTTONSEPARATOR = 0x0200;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MID_SEPARATOR = 0xFFFF;

// Accelerator flags and virtual keys.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_DOWN = 0x18;
// WM_CHAR's flags, in the low word of its first parameter: the second's high word holds a
// virtual key, its low word a character.
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT VK_ENTER = 0x1E;

// Window positioning flags.
inline constexpr USHORT SWP_SIZE = 0x0001;
inline constexpr USHORT SWP_MOVE = 0x0002;
inline constexpr USHORT SWP_ZORDER = 0x0004;
inline constexpr USHORT SWP_SHOW = 0x0008;
inline constexpr USHORT SWP_HIDE = 0x0010;
inline constexpr USHORT SWP_MINIMIZE = 0x0400;
inline constexpr USHORT SWP_MAXIMIZE = 0x0800;
inline constexpr USHORT SWP_RESTORE = 0x1000;

// System commands.
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_RESTORE = 0x8008;

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_CLIENT = 0x8008;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x0001;
inline constexpr ULONG FCF_SYSMENU = 0x0002;
inline constexpr ULONG FCF_MENU = 0x0004;
inline constexpr ULONG FCF_SIZEBORDER = 0x0008;
inline constexpr ULONG FCF_MINBUTTON = 0x0010;
inline constexpr ULONG FCF_MAXBUTTON = 0x0020;
inline constexpr ULONG FCF_SHELLPOSITION = 0x0400;

// Window and frame styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;
inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_NOBYTEALIGN = 0x00000010;
inline constexpr ULONG CS_MOVENOTIFY = 0x0001;
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG BS_DEFAULT = 0x0400;

// WinQueryWindow relations.
inline constexpr SHORT QW_PARENT = 5;

// System pointers.
inline constexpr SHORT SPTR_ARROW = 1;
inline constexpr SHORT SPTR_WAIT = 3;

// Message box style and result.
inline constexpr USHORT MB_NONMODAL = 0x8000;
inline constexpr USHORT MBID_OK = 1;

// Drawing.
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG RGN_ERROR = 0;
inline constexpr LONG RGN_NULL = 1;
inline constexpr LONG RGN_RECT = 2;
inline constexpr LONG FM_OVERPAINT = 2;
inline constexpr LONG LINETYPE_DEFAULT = 0;
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG TRANSFORM_REPLACE = 0;
inline constexpr LONG CVTC_PAGE = 4;
inline constexpr LONG CVTC_DEVICE = 5;
inline constexpr ULONG GPIA_ASSOC = 0x4000;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG PU_ARBITRARY = 0x0004;
inline constexpr LONG MAKEFIXED_ONE = 0x10000;

// Thread priority.
inline constexpr ULONG PRTYS_THREAD = 2;
inline constexpr ULONG PRTYC_TIMECRITICAL = 3;
