#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves many node_exporter-like bodies from one process, each at its own path /node/N:
fleet_nodes.py PORT COUNT THRASHING CONTROL, where THRASHING is a list of N:STALL:OUT:IN[:DISCARD]
(stall as a share of the time, swap-out, swap-in and discarded file pages a second, none
discarded unless given); every other node idles. The
counters follow the clock, so any two scrapes give the rates exactly. CONTROL names a file whose
lines "stop N" make node N answer 503 (its exporter gone) and "reset N" restart its counters from
0 (its machine rebooted), read at each scrape. Ends after an hour at most."""
import http.server
import socketserver
import sys
import threading
import time

START = time.time()


def body(rates, elapsed):
    stall, out, swap_in, discard = rates
    return ("# TYPE node_vmstat_pswpout untyped\n"
            f"node_vmstat_pswpout {int(1000 + out * elapsed)}\n"
            "# TYPE node_vmstat_pswpin untyped\n"
            f"node_vmstat_pswpin {int(2000 + swap_in * elapsed)}\n"
            "# TYPE node_vmstat_pgsteal_file untyped\n"
            f"node_vmstat_pgsteal_file {int(3000 + discard * elapsed)}\n"
            "# TYPE node_pressure_memory_waiting_seconds_total counter\n"
            f"node_pressure_memory_waiting_seconds_total {10 + stall * elapsed:.6f}\n"
            "# TYPE node_pressure_memory_stalled_seconds_total counter\n"
            f"node_pressure_memory_stalled_seconds_total {5 + stall / 2 * elapsed:.6f}\n")


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    rates = {n: (0.0, 0, 0, 0) for n in range(count)}
    for item in sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[3] else []:
        n, stall, out, swap_in, *discard = item.split(":")
        rates[int(n)] = (float(stall), int(out), int(swap_in), int(discard[0]) if discard else 0)
    control = sys.argv[4] if len(sys.argv) > 4 else ""
    resets = {}

    def orders():
        try:
            with open(control) as lines:
                return [line.split() for line in lines if len(line.split()) == 2]
        except OSError:
            return []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            parts = self.path.split("/")
            if len(parts) != 3 or parts[1] != "node" or not parts[2].isdigit() or \
                    int(parts[2]) not in rates:
                self.send_error(404)
                return
            n = int(parts[2])
            given = orders()
            if ["stop", str(n)] in given:
                self.send_error(503)
                return
            now = time.time()
            if ["reset", str(n)] in given:
                resets.setdefault(n, now)
            data = body(rates[n], now - resets.get(n, START) if n in resets else
                        now - START + 100000).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; version=0.0.4")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", port), Handler)
    threading.Timer(3600, server.shutdown).start()
    server.serve_forever()


main()
