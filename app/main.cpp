// SPDX-License-Identifier: MIT
#include "app/program_entry.h"

// Passes both arguments on unchanged; startup, message loop and teardown run inside ProgramEntry.
int main(int argc, char** argv) {
    return ProgramEntry(argc, argv);
}
