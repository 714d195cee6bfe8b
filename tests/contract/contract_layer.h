// SPDX-License-Identifier: MIT
// What the contract tests need of the window layer they are linked with beyond its own calls:
// a fresh start, time for the window system to deliver what it owes, and a person who answers
// a message box. Implemented once for the fake layer and once for the Qt layer.
#pragma once

#include <functional>
#include <string>

// Every window, timer, presentation space and region gone; the window system stays.
void ResetContractLayer();
// Lets the window system deliver its events until done() holds, for two seconds at most;
// false if it never did. The fake delivers everything at once.
bool SettleUntil(const std::function<bool()>& done);
// Lets the window system deliver the events it has now.
void Settle();
// The next message box is answered with OK once it is up.
void AnswerNextMessageBox();
// A person closes the non-modal message box that stands, with OK.
void CloseStandingMessageBox();
// The readout's text while it is shown, empty otherwise.
std::string ReadoutText();
