// SPDX-License-Identifier: MIT
// System pointers inside the layer: the pointer shown over every client window.
#pragma once

class QWidget;

// Gives a new client the pointer in use.
void QtApplyPointer(QWidget* client);
void ResetQtPointers();
