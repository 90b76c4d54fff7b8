#!/usr/bin/env python3
"""Serves the browser build (build/web/) on loopback for playing and for the browser tests.

The game files go out with the types browsers need (application/wasm for streaming
compilation) and `Cache-Control: no-cache`, so a rebuilt game is never stale. Nothing here
isolates the page (no COOP/COEP, no CSP): the game calls pelmora-server on another origin.
Prints `serving http://HOST:PORT/` once bound; `--port 0` picks a free port."""
import argparse
import functools
import http.server
import os
import sys

TYPES = {
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.html': 'text/html; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    settings = None   # a file served as /settings.json instead of the folder's own
    no_settings = False
    quiet = False

    def translate_path(self, path):
        bare = path.split('?', 1)[0].split('#', 1)[0]
        if bare == '/settings.json':
            if self.no_settings:
                return os.path.join(self.directory, '.no-such-file')
            if self.settings:
                return self.settings
        return super().translate_path(path)

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, fmt, *args):
        if not self.quiet:
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--dir', default=os.path.join(os.path.dirname(__file__), '..', '..', 'build', 'web'),
                    help='folder to serve (default: build/web)')
    ap.add_argument('--host', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=8080, help='0 picks a free port')
    ap.add_argument('--settings', help='serve this file as /settings.json')
    ap.add_argument('--no-settings', action='store_true', help='answer 404 for /settings.json')
    ap.add_argument('--quiet', action='store_true', help='no line per request')
    a = ap.parse_args()
    folder = os.path.abspath(a.dir)
    if not os.path.isfile(os.path.join(folder, 'index.html')):
        print('serve: %s has no index.html (build it with ./web.sh --build-only)' % folder, file=sys.stderr)
        return 2
    if a.settings and not os.path.isfile(a.settings):
        print('serve: no settings file %s' % a.settings, file=sys.stderr)
        return 2
    Handler.settings = os.path.abspath(a.settings) if a.settings else None
    Handler.no_settings = a.no_settings
    Handler.quiet = a.quiet
    try:
        server = http.server.ThreadingHTTPServer((a.host, a.port), functools.partial(Handler, directory=folder))
    except OSError as e:
        print('serve: cannot listen on %s:%d: %s' % (a.host, a.port, e.strerror), file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    print('serving http://%s:%d/' % (host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
