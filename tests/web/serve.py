#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the types a browser wants for the game's files,
gzip-compressed for browsers that take it.

usage: serve.py FOLDER [PORT]   (PORT 0 picks a free one; the address is printed first)

A connection that sends nothing for TESSELLON_SERVE_IDLE_SECONDS (default 15) is closed, so
idle browsers' connections do not each keep a thread forever.
"""
import functools
import gzip
import http.server
import io
import os
import sys
import threading

# What is worth compressing: everything the game is made of but the pictures already packed.
COMPRESSED = {".html", ".js", ".css", ".wasm", ".data", ".json", ".webmanifest", ".svg", ".txt"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
    }
    timeout = float(os.environ.get("TESSELLON_SERVE_IDLE_SECONDS", "15"))
    # One compressed copy per file, made again when the file changes.
    packed = {}
    packed_lock = threading.Lock()

    def end_headers(self):
        # The service worker keeps what must work offline; the server says nothing is fresh.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        wants = "gzip" in self.headers.get("Accept-Encoding", "")
        if not wants or os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        try:
            body, mtime = self.compressed(path)
        except OSError:
            return super().send_head()
        # A copy the browser (or the service worker) already has is not sent again.
        tag = '"%x-%x-gzip"' % (os.stat(path).st_mtime_ns, len(body))
        if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", self.date_time_string(mtime))
        self.end_headers()
        return io.BytesIO(body)

    @classmethod
    def compressed(cls, path):
        st = os.stat(path)
        key = (st.st_mtime_ns, st.st_size)
        with cls.packed_lock:
            hit = cls.packed.get(path)
            if hit and hit[0] == key:
                return hit[1], st.st_mtime
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=9, mtime=0)
        with cls.packed_lock:
            cls.packed[path] = (key, body)
        return body, st.st_mtime

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that drops a download it no longer needs is no fault of the site.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    handler = functools.partial(Handler, directory=folder)
    with Server(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
