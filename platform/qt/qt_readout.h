// SPDX-License-Identifier: MIT
// The readout window beyond the layer's calls: what it shows, and its reset for tests.
#pragma once

#include <QString>

// The text of the readout while it is shown, empty otherwise.
QString QtReadoutText();
// Destroys the readout window; part of the layer's reset for tests.
void ResetQtReadout();
