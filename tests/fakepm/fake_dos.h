// Fake dos area of the platform layer (being written).
#pragma once

void ResetFakeDos();
