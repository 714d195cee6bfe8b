#include "tests/fakepm/fake_profile.h"

void ResetFakeProfile() {}
