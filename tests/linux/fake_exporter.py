#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for a node's exporter: serves the file DIR/metrics at /metrics, as the test last
wrote it, on 127.0.0.1 at a port of the system's choosing, which it prints on its first line.

Files beside it change what it answers: DIR/status holds an HTTP status to answer instead,
DIR/cut makes it announce the whole body but send only its first half and close, DIR/gzip makes
it send the body gzip-compressed whatever the client asked for, as a proxy may. Each connection
it accepts adds a line to DIR/connections, each request its path to DIR/requests, and the
Authorization header of a request that has one is kept in DIR/authorization. Connections are
kept alive (HTTP/1.1) as a real exporter keeps them.
"""
import gzip
import http.server
import os
import sys

folder = sys.argv[1]


def present(name):
    return os.path.exists(os.path.join(folder, name))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        with open(os.path.join(folder, "connections"), "a") as log:
            log.write("connection\n")

    def do_GET(self):
        with open(os.path.join(folder, "requests"), "a") as log:
            log.write(self.path + "\n")
        authorization = self.headers.get("Authorization")
        if authorization is not None:
            with open(os.path.join(folder, "authorization"), "w") as kept:
                kept.write(authorization)
        if self.path != "/metrics":
            self.answer(404, b"not found\n")
            return
        if present("status"):
            with open(os.path.join(folder, "status")) as status:
                self.answer(int(status.read()), b"no\n")
            return
        with open(os.path.join(folder, "metrics"), "rb") as metrics:
            body = metrics.read()
        packed = present("gzip")
        if packed:
            body = gzip.compress(body)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; version=0.0.4; charset=utf-8")
        if packed:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if present("cut"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
