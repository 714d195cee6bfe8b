/*
 * Hands out slot numbers in place of pointers and turns them back, from a ring of 63 usable slots.
 * Number 0 stands for null, and a pointer can be looked up until the 63rd later non-null call
 * overwrites its slot.
 */
#include <array>

#include "platform/pmwin.h"

namespace {

constexpr size_t SLOTS = 64;
std::array<const void*, SLOTS> slots{};
size_t nextSlot = 1;

}  // namespace

MPARAM MPFROMP(const void* address) {
    if (address == nullptr) {
        return 0;
    }
    size_t slot = nextSlot;
    nextSlot = nextSlot + 1 == SLOTS ? 1 : nextSlot + 1;
    slots[slot] = address;
    return MPARAM(slot);
}

void* PVOIDFROMMP(MPARAM mp) {
    return mp < SLOTS ? const_cast<void*>(slots[mp]) : nullptr;
}
