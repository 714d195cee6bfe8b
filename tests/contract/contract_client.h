// SPDX-License-Identifier: MIT
// The contract tests' client window: a procedure that records every message, the rectangle
// announced with WM_MINMAXFRAME, and a fixture that creates the program's standard frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/frame_model.h"
#include "platform/pmwin.h"

struct Message {
    HWND hwnd;
    USHORT msg;
    MPARAM mp1;
    MPARAM mp2;
    SWP announced;  // WM_MINMAXFRAME: the record it pointed to
};

class ContractTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The program's frame: title bar, system menu, menu, sizing border, min/max, keys; shown.
    void CreateFrame();
    // The frame placed at its normal place, shown, with the notifications forgotten.
    void CreatePlacedFrame();

    SWP Pos() const;
    static FrameRect RectOf(const SWP& swp) { return FrameRect{swp.x, swp.y, swp.cx, swp.cy}; }
    static void Clear();
    static int Count(USHORT msg);
    // The messages of these numbers, in order of arrival.
    static std::vector<USHORT> Sequence(std::initializer_list<USHORT> wanted);
    // The last message of that number; one with msg 0 if none came.
    static Message Last(USHORT msg);
    void SysCommand(USHORT command) const;
    void Detach(std::initializer_list<USHORT> ids, USHORT mask) const;
    void Attach(std::initializer_list<USHORT> ids, USHORT mask) const;

    HAB hab = 0;
    HWND frame = 0;
    HWND client = 0;
    // What CreateFrame gives the client as its user pointer.
    void* clientUserPointer = nullptr;
};

inline constexpr FrameRect NORMAL_PLACE = {40, 60, 350, 200};
inline constexpr USHORT PLACE = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;
inline constexpr USHORT ALL_CONTROLS = 0x0037;
inline constexpr USHORT MINMAX_ONLY = 0x0030;

// Runs for every message the client receives, after it was recorded.
extern std::function<void(const Message&)> onClientMessage;
