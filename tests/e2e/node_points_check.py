# SPDX-License-Identifier: MIT
# Checks the points a node's monitor showed, read back through its readout, against the node's
# counters as the test read them meanwhile: each point of the seconds asked for (those before
# the monitor started, the stored history, or those after, measured live) agrees with what the
# node counted over its span, a point beside a change of rate only within the rates on either
# side, and every page the node counted over them is in exactly one point.
# Arguments: the points' file, the counters' file (UTC seconds, swapping, discarding), the node's
# name every readout begins with, the monitor's start (UTC seconds), "before" or "after", the
# least number of points, of points checked, the most beside a change, and the least swapping
# rate the highest point must show (0: none asked for).
import bisect
import re
import sys

(points_path, counters_path, node, started, side, least, least_checked, most_edges,
 burst) = sys.argv[1:10]
started, least, least_checked, most_edges, burst = map(
    int, (started, least, least_checked, most_edges, burst))
times, swapped, discarded = [], [], []
for line in open(counters_path):
    t, s, d = line.split()
    times.append(float(t))
    swapped.append(float(s))
    discarded.append(float(d))


def at(values, t):
    i = bisect.bisect_left(times, t)
    if i == 0 or i == len(times):
        return None
    f = (t - times[i - 1]) / (times[i] - times[i - 1])
    return values[i - 1] + f * (values[i] - values[i - 1])


def rate(values, a, b):
    # A span shown within one second has no rate the counters can give.
    if b <= a:
        return None
    va, vb = at(values, a), at(values, b)
    return None if va is None or vb is None else (vb - va) / (b - a)


day = started - started % 86400
points = []
for line in open(points_path):
    m = re.match(r'([^|]+)\|(\d+):(\d+):(\d+)-(\d+):(\d+):(\d+)\|Swapping: ([\d,]+) pages/s\|'
                 r'Discarding: ([\d,]+) pages/s', line)
    if not m or m[1] != node:
        sys.exit(f"FAIL: a readout that names not the node {node} or gives bytes: " + line.strip())
    h1, m1, s1, h2, m2, s2 = map(int, m.groups()[1:7])
    point = (day + h1 * 3600 + m1 * 60 + s1, day + h2 * 3600 + m2 * 60 + s2,
             int(m[8].replace(',', '')), int(m[9].replace(',', '')))
    # A plot that scrolled while it was read gives a point twice.
    if not points or point[0] > points[-1][0]:
        points.append(point)
# The live points from the second after the start on, as far as the counters were read.
chosen = [p for p in points if (p[1] <= started if side == "before" else
                                p[0] > started and at(swapped, p[1] + 1) is not None)]
faults, checked, edges = [], 0, 0
for a, b, s, d in chosen:
    want_s, want_d = rate(swapped, a, b), rate(discarded, a, b)
    if want_s is None:
        continue
    # Spans are whole seconds and the scrapes fall within them: a point beside a change of rate
    # is only bounded by the rates on either side.
    around = [rate(swapped, a - 1, a), rate(swapped, b, b + 1)]
    if any(r is None or abs(r - want_s) > 0.25 * want_s for r in around):
        edges += 1
        known = [r for r in around + [want_s] if r is not None]
        if not 0.88 * min(known) <= s <= 1.12 * max(known):
            faults.append(f"{a}-{b}: {s} pages/s beside a change from {min(known):.0f} to "
                          f"{max(known):.0f}")
        continue
    checked += 1
    # fake-vmstat moves its counters twenty times a second, a twentieth of a second's pages at a
    # time, and the scrapes fall up to half a second from the span's whole seconds.
    if abs(s - want_s) > 0.12 * want_s or abs(d - want_d) > 0.12 * want_d:
        faults.append(f"{a}-{b}: {s} and {d} pages/s, the node counted {want_s:.0f} and "
                      f"{want_d:.0f}")
if chosen:
    # Over the whole stretch every page the node counted is in exactly one point.
    drawn = sum(s * (b - a) for a, b, s, _ in chosen)
    counted = at(swapped, chosen[-1][1]) - at(swapped, chosen[0][0])
    print(f"the {side} points add up to {drawn} pages swapped, the node counted {counted:.0f} "
          f"from {chosen[0][0]} to {chosen[-1][1]}")
    if abs(drawn - counted) > 0.03 * counted:
        faults.append(f"the points add up to {drawn} pages, the node counted {counted:.0f}")
    print(f"{len(points)} points, {len(chosen)} {side} the start "
          f"({chosen[0][0] - started} s to {chosen[-1][1] - started} s); {checked} agree with the "
          f"node's counters, {edges} beside a change of rate; swapping "
          f"{min(p[2] for p in chosen)}-{max(p[2] for p in chosen)} pages/s")
if len(chosen) < least:
    faults.append(f"only {len(chosen)} points {side} the start")
elif burst and max(p[2] for p in chosen) < burst:
    faults.append(f"no point of {burst} pages/s or more among them")
if checked < least_checked or edges > most_edges:
    faults.append(f"{checked} points checked, {edges} beside a change")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
