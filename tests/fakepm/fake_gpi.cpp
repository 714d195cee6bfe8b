#include "tests/fakepm/fake_gpi.h"

void ResetFakeGpi() {}
