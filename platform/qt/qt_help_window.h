// SPDX-License-Identifier: MIT
// The help window beyond the layer's call: the one open beside a window, for the tests.
#pragma once

class QWidget;

// The help window open for the owner's top-level widget, nullptr if none is open.
QWidget* QtHelpWindowOf(const QWidget* owner);
