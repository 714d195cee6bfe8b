#include "sampler/sample_exchange.h"

SampleExchange exchange{.latestDelta = {0, 0},
                        .elapsedSeconds = 0,
                        .measuredUntil = 0,
                        .measurementStatus = 0,
                        .awaitingFirstSample = 1,
                        .samplerStop = 0,
                        .countersUnavailable = 0};

void ResetSampleExchange() {
    exchange.latestDelta[0].store(0);
    exchange.latestDelta[1].store(0);
    exchange.elapsedSeconds.store(0);
    exchange.measuredUntil.store(0);
    exchange.measurementStatus.store(0);
    exchange.awaitingFirstSample.store(1);
    exchange.samplerStop.store(0);
    exchange.countersUnavailable.store(0);
}
