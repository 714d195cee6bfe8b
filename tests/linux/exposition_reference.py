#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what the Prometheus client library's own parser reads from an exposition file, for
the monitor's parser to be held against: one line per unlabelled sample, "name hexfloat", and
"name labelled" for each name that has only labelled samples, after a first line "samples N"
that counts every sample, labelled or not."""
import sys

from prometheus_client.parser import text_string_to_metric_families

with open(sys.argv[1], encoding="utf-8") as exposition:
    text = exposition.read()

unlabelled = {}
labelled = set()
samples = 0
for family in text_string_to_metric_families(text):
    for sample in family.samples:
        samples += 1
        if sample.labels:
            labelled.add(sample.name)
        else:
            unlabelled[sample.name] = sample.value
print("samples", samples)
for name, value in sorted(unlabelled.items()):
    print(name, float.hex(float(value)))
for name in sorted(labelled - set(unlabelled)):
    print(name, "labelled")
