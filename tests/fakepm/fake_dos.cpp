#include "tests/fakepm/fake_dos.h"

void ResetFakeDos() {}
