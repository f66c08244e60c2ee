#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the types a browser wants for the game's files,
compressed for browsers that take it: brotli where the build left a FILE.br beside a file,
else gzip.

usage: serve.py FOLDER [PORT] [--boards URL]
  PORT 0 picks a free one; the address is printed first. With --boards, the leaderboard API
  (any path whose first part after the folder is /v1/) is passed on to the service at URL, so
  the page's own site answers it: GET and POST, the body as sent (at most 10 MB), the answer
  as the service gave it.

A connection that sends nothing for TESSELLON_SERVE_IDLE_SECONDS (default 15) is closed, so
idle browsers' connections do not each keep a thread forever.
"""
import functools
import gzip
import http.server
import io
import os
import re
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request

# The largest request body passed on to the leaderboard service (it refuses past 9 MB itself).
MAX_BODY = 10 << 20
# The request headers the service is given; everything else stays here.
PASSED_ON = ("Content-Type", "Content-Encoding", "Accept")


def api_path(path):
    """The service's path for a request to the site, or None when it is no API request."""
    bare = path.split("?", 1)[0]
    at = bare.find("/v1/")
    if at < 0 or ".." in bare or "//" in bare:
        return None
    return path[at:]

def accepted(header):
    """The content codings an Accept-Encoding header takes (those not given q=0)."""
    takes = set()
    for part in header.split(","):
        name, *params = [p.strip() for p in part.split(";")]
        q = 1.0
        for p in params:
            key, _, value = p.partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            takes.add(name.lower())
    return takes


# The build's content names: a name, a dot and twelve hexadecimal digits, the file's kind.
CONTENT_NAMED = re.compile(r"/[A-Za-z0-9_-]+\.[0-9a-f]{12}\.[a-z]+$")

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

    boards = None  # the leaderboard service's base URL, or None

    def do_GET(self):
        if not self.proxied():
            super().do_GET()

    def do_HEAD(self):
        if not self.proxied():
            super().do_HEAD()

    def do_POST(self):
        if not self.proxied():
            self.send_error(405)

    def proxied(self):
        if not self.boards:
            return False
        path = api_path(self.path)
        if path is None:
            return False
        body = None
        if self.command == "POST":
            try:
                length = int(self.headers.get("Content-Length", ""))
            except ValueError:
                self.answer(411, b'{"error":"a body needs its length"}')
                return True
            if length < 0 or length > MAX_BODY:
                self.answer(413, b'{"error":"the body is too large"}')
                self.close_connection = True
                return True
            body = self.rfile.read(length)
        request = urllib.request.Request(self.boards + path, data=body, method=self.command)
        for name in PASSED_ON:
            if self.headers.get(name):
                request.add_header(name, self.headers[name])
        try:
            with urllib.request.urlopen(request, timeout=75) as reply:
                self.answer(reply.status, reply.read(), reply.headers.get("Content-Type"))
        except urllib.error.HTTPError as refusal:
            self.answer(refusal.code, refusal.read(), refusal.headers.get("Content-Type"))
        except (urllib.error.URLError, OSError):
            self.answer(502, b'{"error":"the leaderboard service does not answer"}')
        return True

    def answer(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind or "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def end_headers(self):
        # A file named after its contents (tessellon.<hash>.wasm) never changes: browsers may
        # keep it for good. For the rest the service worker keeps what must work offline, and
        # the server says nothing is fresh.
        if CONTENT_NAMED.search(self.path.split("?", 1)[0]):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        takes = accepted(self.headers.get("Accept-Encoding", ""))
        if os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        try:
            coding, body, mtime = self.packed_copy(path, takes)
        except OSError:
            return super().send_head()
        if coding is None:
            return super().send_head()
        # A copy the browser (or the service worker) already has is not sent again.
        tag = '"%x-%x-%s"' % (os.stat(path).st_mtime_ns, len(body), coding)
        if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", self.date_time_string(mtime))
        self.end_headers()
        return io.BytesIO(body)

    @classmethod
    def packed_copy(cls, path, takes):
        """(coding, body, mtime): the build's brotli copy (FILE.br, made by scripts/web) for a
        browser that takes it, else gzip made here; (None, None, None) for neither."""
        if "br" in takes:
            try:
                st, br = os.stat(path), os.stat(path + ".br")
                if br.st_mtime_ns >= st.st_mtime_ns:
                    with open(path + ".br", "rb") as f:
                        return "br", f.read(), st.st_mtime
            except OSError:
                pass
        if "gzip" in takes:
            return ("gzip", *cls.compressed(path))
        return None, None, None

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
    args = sys.argv[1:]
    if "--boards" in args:
        at = args.index("--boards")
        url = args[at + 1] if at + 1 < len(args) else ""
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or not parts.netloc or parts.query:
            sys.exit(f"serve.py: --boards needs the service's base URL (http://host:port), not {url!r}")
        Handler.boards = url.rstrip("/")
        del args[at:at + 2]
    folder = args[0]
    port = int(args[1]) if len(args) > 1 else 0
    handler = functools.partial(Handler, directory=folder)
    with Server(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
