#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the update-check tests.

    app_http_server.py [--status N] [--body-hex HEX] [--pad N] [--location URL]
                       [--silent] [--lifetime S]

Prints "PORT <n>" on its first line, then answers every GET with the given
status and body (bytes given in hex, followed by N bytes "v"), or with a
redirect to --location. With --silent it accepts connections and never
answers. It stops by itself after --lifetime seconds.
"""
import argparse
import http.server
import sys
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--status", type=int, default=200)
    ap.add_argument("--body-hex", default="")
    ap.add_argument("--pad", type=int, default=0)
    ap.add_argument("--location", default="")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--lifetime", type=float, default=30.0)
    args = ap.parse_args()
    body = bytes.fromhex(args.body_hex) + b"v" * args.pad

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if args.silent:
                time.sleep(args.lifetime)
                return
            if args.location:
                self.send_response(302)
                self.send_header("Location", args.location)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(args.status)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT", server.server_address[1], flush=True)
    time.sleep(args.lifetime)
    sys.exit(0)


if __name__ == "__main__":
    main()
