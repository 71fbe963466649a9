#!/usr/bin/python3
"""An OAuth2 token endpoint for the tests, on 127.0.0.1 and a port the system chooses.

Grants tokens for the one authorization code --code and the one refresh token --refresh; anything
else gets 400 invalid_grant. Every request's form goes as one JSON line into requests.log in
--outdir. Prints "PORT <n>" once it listens; ends when its standard input closes.
"""
import argparse
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--code", default="")
    parser.add_argument("--refresh", default="")
    parser.add_argument("--access-token", default="new-access")
    parser.add_argument("--refresh-token", default="new-refresh")
    args = parser.parse_args()
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", 0))
            form = {k: v[0] for k, v in parse_qs(self.rfile.read(length).decode(), keep_blank_values=True).items()}
            form["path"] = self.path
            with lock, open(os.path.join(args.outdir, "requests.log"), "a") as log:
                log.write(json.dumps(form) + "\n")
            grant = form.get("grant_type")
            granted = (grant == "authorization_code" and args.code and form.get("code") == args.code) or \
                      (grant == "refresh_token" and args.refresh and form.get("refresh_token") == args.refresh)
            if granted:
                status, body = 200, {"token_type": "Bearer", "expires_in": 3600,
                                     "access_token": args.access_token, "refresh_token": args.refresh_token}
            else:
                status, body = 400, {"error": "invalid_grant", "error_description": "grant refused"}
            data = json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.server_address[1], flush=True)

    def wait_for_parent():
        sys.stdin.read()
        server.shutdown()
    threading.Thread(target=wait_for_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
