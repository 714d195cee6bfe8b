// Fake dialogs area of the platform layer (being written).
#pragma once

void ResetFakeDialogs();
