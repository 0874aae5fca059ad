#!/usr/bin/env python3
"""A webhook receiver for the tests and the benchmark of the HTTP publisher.

Answers every POST with the status written in --mode-file (200 when the file is absent or
empty), so a test can make it refuse (400) or fail (500) for a while; "drop" there makes it
take the body and close the connection without an answer (recorded with status 0), as a
server or proxy that fails after taking a request does. Records what it received
in --record DIR: requests.jsonl (one line per POST: status, Authorization, Content-Type, the
number of items) and ids.txt (one line per item: the status answered and the item's "id").
Stop it with SIGTERM or SIGKILL and start it again on the same --port for an outage.
"""
import argparse
import json
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--record", required=True)
    ap.add_argument("--mode-file")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    os.makedirs(args.record, exist_ok=True)
    lock = threading.Lock()

    def mode():
        if not args.mode_file:
            return 200
        try:
            with open(args.mode_file) as f:
                text = f.read().strip()
        except FileNotFoundError:
            return 200
        if text == "drop":
            return 0
        return int(text) if text else 200

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            status = mode()
            try:
                items = json.loads(body)
                if not isinstance(items, list):
                    raise ValueError("not an array")
            except ValueError:
                items, status = None, 400
            with lock:
                with open(os.path.join(args.record, "requests.jsonl"), "a") as f:
                    f.write(json.dumps({
                        "status": status,
                        "authorization": self.headers.get("Authorization"),
                        "content_type": self.headers.get("Content-Type"),
                        "items": None if items is None else len(items),
                    }) + "\n")
                if items is not None:
                    with open(os.path.join(args.record, "ids.txt"), "a") as f:
                        for item in items:
                            ident = item.get("id") if isinstance(item, dict) else None
                            f.write("%d %s\n" % (status, ident))
            if status == 0:
                self.close_connection = True
                return
            reply = b"{}"
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
