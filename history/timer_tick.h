// The heartbeat: every WM_TIMER carries the sampler's counts into the interval, and every
// secondsPerPoint ticks the interval is closed and the curves are advanced and redrawn.
#pragma once

void TimerTick();
