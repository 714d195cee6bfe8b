#include "tests/fakepm/fake_dialogs.h"

void ResetFakeDialogs() {}
