// SPDX-License-Identifier: MIT
// The readout over the plot: for the point nearest the pointer, the node it tells of if any, the
// span of time it stands for, each graph's value in pages (and bytes, where the page size is
// known) per second, and who was swapping over it. It follows the pointer and the scrolling graph
// and is gone when the pointer leaves the plot or the history is reset.
#pragma once

#include <cstddef>

#include "platform/pmtypes.h"

struct Monitor;

inline constexpr size_t READOUT_TEXT_SIZE = 1024;

struct ReadoutState {
    // Whether the readout is shown, at the pointer position (x, y) of the client.
    USHORT shown;
    SHORT x;
    SHORT y;
    char text[READOUT_TEXT_SIZE];
};

void ResetReadoutState(ReadoutState& readout);
// WM_MOUSEMOVE: the readout for the pointer position in mp1, or none outside the filled plot.
void ReadoutMouseMove(Monitor& monitor, MPARAM mp1);
// After the history changed (an interval, a reset): the readout under a still pointer shows
// the point now there, or goes. Nothing to do while it is not shown.
void FollowReadout(Monitor& monitor);
void HideReadout(Monitor& monitor);

// The readout's text for the point at position, as the history holds it now.
void FormatReadout(Monitor& monitor, char* text, size_t size, USHORT position);
