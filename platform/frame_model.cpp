// SPDX-License-Identifier: MIT
#include "platform/frame_model.h"

#include <algorithm>

#include "platform/pmwin.h"

namespace {

// Clamps instead of casting straight to 16 bits, where an edge at 40000 would wrap to -25536; here
// it becomes 32767.
SHORT ToShort(LONG value) {
    return SHORT(std::clamp<LONG>(value, -32768, 32767));
}

// The initializer is positional: height comes before width, and y before x.
SWP PosRecord(const FrameRect& rect, USHORT fs, HWND frame) {
    return SWP{fs,   ToShort(rect.cy), ToShort(rect.cx), ToShort(rect.y), ToShort(rect.x), HWND_TOP,
               frame};
}

FrameRect Fitted(HWND frame, const FrameRect& outer) {
    return FrameFit(outer, LayerMeasureFrame(frame).decorations, LayerScreenAreas(),
                    LayerScreens());
}

// Where the frame stands once it has taken the state: a minimized frame keeps its place.
FrameRect TargetOf(const FrameModel& model, bool minimized, bool maximized) {
    // Tested first, so a frame both minimized and maximized gives its measured place, not the work
    // area.
    if (minimized) {
        return LayerMeasureFrame(model.frame).outer;
    }
    return maximized ? LayerWorkArea() : model.restoreRect;
}

// With take set the change is asked for here and passed on to the window system; without it the
// window system has already made it and only the model and the client catch up. WM_MINMAXFRAME
// goes out before the model's flags change, so during that message they still hold the old state.
void ChangeState(FrameModel& model, bool minimized, bool maximized, USHORT fs, bool take) {
    const HWND frame = model.frame;
    if (frame == 0) {
        return;
    }
    // A state the window system took by itself has already changed the frame's place.
    if (take && !model.minimized && !model.maximized) {
        // Saved only when leaving the normal state, so going from maximized to minimized doesn't
        // overwrite the place to restore to.
        model.restoreRect = LayerMeasureFrame(frame).outer;
    }
    SWP swp = PosRecord(TargetOf(model, minimized, maximized), fs, frame);
    WinSendMsg(model.client, WM_MINMAXFRAME, MPFROMP(&swp), 0);
    // The client may have destroyed the frame while handling the message.
    if (model.frame != frame) {
        return;
    }
    // Holds reports back until the flags below are set; its end then sends sizes and moves that
    // match the new state.
    FrameChange change(model);
    const bool aMinimize = minimized || model.minimized;
    if (take) {
        LayerTakeFrameState(frame, minimized, maximized);
    }
    model.minimized = minimized;
    model.maximized = maximized;
    // A state the window system took by itself may already have brought its notifications,
    // told before the client knew the state: they are told again.
    if (aMinimize || !take) {
        // Clearing both marks makes the next FrameReport send the size, and the move where wanted,
        // even if the numbers are unchanged.
        model.sizeReported = false;
        model.posReported = false;
    }
    // Carries out a placement that FramePlace put off while the frame was maximized.
    if (!minimized && !maximized && model.restorePending) {
        model.restorePending = false;
        LayerPlaceFrame(frame, model.restoreRect);
    }
}

}  // namespace

FrameModel NewFrameModel(HWND frame, HWND client, bool moveNotify) {
    FrameModel model{};
    model.frame = frame;
    model.client = client;
    model.moveNotify = moveNotify;
    return model;
}

// Compares the measured frame with what the client was last told and sends only the differences.
// It stays silent inside a FrameChange and until the frame has first been placed or shown.
void FrameReport(FrameModel& model) {
    const HWND frame = model.frame;
    if (frame == 0 || model.changing > 0 || !model.placed) {
        return;
    }
    FrameShape now = LayerMeasureFrame(frame);
    const bool normal = !model.minimized && !model.maximized && now.normal;
    if (normal && !model.fitting &&
        !FrameSizeFits(now.outer, now.decorations, LayerScreenAreas())) {
        // The end of the inner FrameChange calls this function again, and that call does the
        // reporting. The flag keeps it from fitting once more, which would recurse without end if
        // the window system kept refusing the size.
        model.fitting = true;
        {
            FrameChange change(model);
            LayerPlaceFrame(
                frame, FrameFit(now.outer, now.decorations, LayerScreenAreas(), LayerScreens()));
        }
        model.fitting = false;
        return;
    }
    if (normal) {
        model.restoreRect = now.outer;
    }
    const bool sizeChanged = !model.sizeReported || now.client.cx != model.reportedSize.cx ||
                             now.client.cy != model.reportedSize.cy;
    // Decorations the window system told late change the outer rectangle alone: the client
    // hears of a move, so that it can look again.
    if (!sizeChanged && !(now.outer == model.reportedOuter)) {
        model.posReported = false;
    }
    if (sizeChanged) {
        const SIZEL old = model.reportedSize;
        // Recorded before the message is sent, so a report nested in the client's handler doesn't
        // announce the same size again.
        model.sizeReported = true;
        model.reportedSize = now.client;
        LayerClientResizing(model.client, now.client);
        WinSendMsg(model.client, WM_SIZE, MPFROM2SHORT(USHORT(old.cx), USHORT(old.cy)),
                   MPFROM2SHORT(USHORT(now.client.cx), USHORT(now.client.cy)));
        // The client may have changed the frame, or destroyed it.
        if (model.frame != frame) {
            return;
        }
        // Measured again because the client may have moved the frame while handling WM_SIZE.
        now = LayerMeasureFrame(frame);
    }
    model.reportedOuter = now.outer;
    if (!model.posReported || now.outer.x != model.reportedPos.x ||
        now.outer.y != model.reportedPos.y) {
        model.posReported = true;
        model.reportedPos = POINTL{now.outer.x, now.outer.y};
        if (model.moveNotify) {
            WinSendMsg(model.client, WM_MOVE, 0, 0);
        }
    }
}

// Changes nest by count: an inner one raises it from 1 to 2 and its end reports nothing; the outer
// one brings it to 0 and sends a single report of the final state.
FrameChange::FrameChange(FrameModel& changed) : model(changed), frame(changed.frame) {
    if (frame != 0) {
        model.changing++;
    }
}

FrameChange::~FrameChange() {
    // If the frame went away meanwhile, the count is left alone and nothing is reported.
    if (frame == 0 || model.frame != frame) {
        return;
    }
    model.changing--;
    FrameReport(model);
}

void FramePlace(FrameModel& model, const FrameRect& outer) {
    if (model.frame == 0) {
        return;
    }
    model.restoreRect = Fitted(model.frame, outer);
    // A maximized frame stays as it is; the new place waits in restoreRect until ChangeState
    // returns it to normal.
    if (model.maximized) {
        model.restorePending = true;
        return;
    }
    LayerPlaceFrame(model.frame, model.restoreRect);
}

void FrameSetWindowPos(FrameModel& model, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy,
                       USHORT fs) {
    const HWND frame = model.frame;
    if (frame == 0) {
        return;
    }
    {
        // This scope closes before the state commands below, so the new place is reported first
        // and a following minimize or maximize saves it as the restore place.
        FrameChange change(model);
        if (fs & (SWP_MOVE | SWP_SIZE)) {
            model.placed = true;
            // Starts from the normal place, so a call that only moves or only sizes keeps the
            // other values; for a maximized frame the measured rectangle would be the wrong base.
            FrameRect to = model.maximized ? model.restoreRect : LayerMeasureFrame(frame).outer;
            if (fs & SWP_SIZE) {
                to.cx = cx;
                to.cy = cy;
            }
            if (fs & SWP_MOVE) {
                to.x = x;
                to.y = y;
            }
            FramePlace(model, to);
        }
        if ((fs & SWP_ZORDER) && insertBehind == HWND_TOP) {
            LayerRaiseFrame(frame);
        }
        if (fs & (SWP_SHOW | SWP_HIDE)) {
            // SWP_HIDE wins when both flags are given.
            const bool show = !(fs & SWP_HIDE);
            model.placed = model.placed || show;
            LayerShowFrame(frame, show);
        }
    }
    if (model.frame != frame) {
        return;
    }
    // Only one state is taken: minimize goes before maximize, and maximize before restore.
    if (fs & SWP_MINIMIZE) {
        FrameSysCommand(model, SC_MINIMIZE);
    } else if (fs & SWP_MAXIMIZE) {
        FrameSysCommand(model, SC_MAXIMIZE);
    } else if (fs & SWP_RESTORE) {
        FrameSysCommand(model, SC_RESTORE);
    }
}

void FrameShow(FrameModel& model, bool show) {
    if (model.frame == 0) {
        return;
    }
    FrameChange change(model);
    // Once set it stays set, so hiding the frame doesn't silence later reports.
    model.placed = model.placed || show;
    LayerShowFrame(model.frame, show);
}

void FrameSysCommand(FrameModel& model, USHORT command) {
    switch (command) {
        case SC_MINIMIZE:
            if (!model.minimized) {
                // The maximized flag is kept, so a later SC_RESTORE leads back to maximized.
                ChangeState(model, true, model.maximized, SWP_MINIMIZE, true);
            }
            return;
        case SC_MAXIMIZE:
            if (model.minimized || !model.maximized) {
                ChangeState(model, false, true, SWP_MAXIMIZE, true);
            }
            return;
        case SC_RESTORE:
            // From minimized back to the state before, otherwise to the normal place.
            if (model.minimized) {
                ChangeState(model, false, model.maximized, SWP_RESTORE, true);
            } else if (model.maximized) {
                ChangeState(model, false, false, SWP_RESTORE, true);
            }
            return;
        default:
            return;
    }
}

void FrameStateChanged(FrameModel& model, bool minimized, bool maximized) {
    // Nothing is sent for a state the model already holds.
    if (minimized == model.minimized && maximized == model.maximized) {
        return;
    }
    // A maximized frame coming back from minimized counts as SWP_RESTORE, since the model was
    // already maximized.
    const USHORT fs = minimized                         ? SWP_MINIMIZE
                      : (maximized && !model.maximized) ? SWP_MAXIMIZE
                                                        : SWP_RESTORE;
    ChangeState(model, minimized, maximized, fs, false);
}

SWP FrameQueryPos(const FrameModel& model) {
    USHORT fs = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;
    // While minimized, the remembered maximized state is left out of the flags.
    if (model.maximized && !model.minimized) {
        fs |= SWP_MAXIMIZE;
    }
    return PosRecord(LayerMeasureFrame(model.frame).outer, fs, model.frame);
}
