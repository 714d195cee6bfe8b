#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A node of the tests' own, on 127.0.0.1 at a port of the system's choosing, which it prints on
its first line; it misbehaves, as a broken exporter or a crafted answer does, when the test asks.
Its /metrics counts, from its start, swapping at SWAP, discarding at DISCARD and swapping in at
SWAPIN pages a second, and the memory stall at a tenth of the time. Files in DIR change it while the test runs: DIR/jump adds 2^40 to
the swapping counter once, as it appears; while DIR/nan is there the swapping counter is served
as NaN. Its /api/v1/query answers as a Prometheus server whose one sample of the node stands at
1e300 seconds."""
import http.server
import os
import sys
import time

folder, swap, discard, swapin = sys.argv[1], *map(int, sys.argv[2:5])
start = time.monotonic()
jumped = 0


def body():
    global jumped
    seconds = time.monotonic() - start
    if jumped == 0 and os.path.exists(os.path.join(folder, "jump")):
        jumped = 1 << 40
    pswpout = "NaN" if os.path.exists(os.path.join(folder, "nan")) else \
        str(int(swap * seconds) + jumped)
    lines = [
        "# HELP node_vmstat_pswpout /proc/vmstat information field pswpout.",
        "# TYPE node_vmstat_pswpout untyped",
        "node_vmstat_pswpout " + pswpout,
        "node_vmstat_pswpin %d" % int(swapin * seconds),
        "node_vmstat_pgsteal_file %d" % int(discard * seconds),
        "node_pressure_memory_waiting_seconds_total %.6f" % (seconds / 10),
        "node_pressure_memory_stalled_seconds_total %.6f" % (seconds / 20),
    ]
    return ("\n".join(lines) + "\n").encode()


PROMETHEUS = (b'{"status":"success","data":{"resultType":"matrix","result":[{"metric":'
              b'{"__name__":"node_vmstat_pswpout","instance":"node","job":"node"},'
              b'"values":[[1e300,"1"],[1e300,"2"]]}]}}')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if self.path == "/metrics":
            self.answer(body(), "text/plain; version=0.0.4")
        else:
            self.answer(b"not found\n", "text/plain", 404)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.answer(PROMETHEUS, "application/json")

    def answer(self, text, kind, status=200):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)

    def log_message(self, *arguments):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
