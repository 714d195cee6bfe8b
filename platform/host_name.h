// SPDX-License-Identifier: MIT
// This machine's name, as the user knows it, for what names the machine watched.
#pragma once

#include <cstddef>

// The host name, cut to fit size; "localhost" where the system tells none.
void QueryHostName(char* name, size_t size);
