// SPDX-License-Identifier: MIT
// Reading a typed number: the decimal conversion both option dialogs apply to their field.
#pragma once

#include "platform/pmtypes.h"

// Skips leading blanks and tabs, takes an optional sign and the digits up to the first
// non-digit; no digits give 0. A value beyond the signed 32-bit range saturates.
LONG DecimalToLong(const char* text);
