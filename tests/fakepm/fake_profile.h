// Fake profile area of the platform layer (being written).
#pragma once

void ResetFakeProfile();
