// Fake gpi area of the platform layer (being written).
#pragma once

void ResetFakeGpi();
