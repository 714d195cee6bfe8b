// SPDX-License-Identifier: MIT
// The query of every node's counters on a Prometheus server: the user's label matchers checked
// and merged into one range-vector selector, and the answer read into a FLEETANSWER.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fleet_samples.h"
#include "platform/linux/node_metrics.h"
#include "platform/linux/prometheus_counter_history.h"
#include "platform/pmtypes.h"

// The matchers of match (nullptr or "" for none) rewritten one after the other, each as
// name op "value" with a comma before it, so that they can follow the metrics' names inside one
// pair of braces. False with why in reason (cut to size - 1) for anything but label matchers:
// no brace, comma or character outside a quoted value can end the selector early.
bool FleetMatchers(const char* match, std::string* matchers, char* reason, ULONG size);
// {__name__=~"a|b|c",matchers}[Ns]: the raw samples of every metric of every node.
std::string FleetSelector(const NodeMetric* metrics, ULONG count, const std::string& matchers,
                          ULONG seconds);
// Reads an answer to FleetSelector's query into answer, with ReadFleetAnswer's bounds: the
// nodes in the order their first series came, FLEET_SCRAPES_PER_NODE newest scrapes each at
// most. Of two series of one metric and instance (two jobs scraping the node), the one with the
// most samples is taken.
HistoryAnswer ReadFleetAnswerInto(std::string_view json, const NodeMetric* metrics, ULONG count,
                                  int64_t nowUtcMs, FLEETANSWER* answer, char* detail, ULONG size);
