#!/usr/bin/env python3
"""A local HTTP and HTTPS server for the download tests (Python stdlib only).

Usage: http_test_server.py WORKDIR

Listens on 127.0.0.1 at two free ports, one plain and one TLS with a
certificate that a throw-away CA made here signs (openssl is run directly,
never through a shell). When ready it prints one line:
    READY <http port> <https port> <CA file>
and serves until its standard input closes or it is terminated.

Paths:
    /dir/<name>          deterministic bytes: 0..255 repeated, 10240 bytes
    /bytes?hex=HEX       exactly these bytes
    /missing             404
    /slow?size=N         N bytes (Content-Length N), 16 KiB every 50 ms
    /fast?size=N         N bytes at once
    /truncated           Content-Length 1000, 500 bytes, then the connection ends
    /chunked             10000 bytes in chunks, no Content-Length
    /endless?block=N&pause=S
                         blocks of N bytes (1 MiB unless given) for ever, S
                         seconds apart, without a length
    /stall               reads the request and never answers
    /stall?after=headers headers promising 1000000 bytes and 100 of them,
                         then nothing
    /redirect?to=URL     302 to URL
    /echo                the request: method, path, Content-Type, User-Agent
                         and body, one a line
"""
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

FILE_BYTES = bytes(range(256)) * 40


def make_certificates(workdir):
    ca_key = os.path.join(workdir, "ca.key")
    ca_pem = os.path.join(workdir, "ca.pem")
    key = os.path.join(workdir, "server.key")
    csr = os.path.join(workdir, "server.csr")
    pem = os.path.join(workdir, "server.pem")
    ext = os.path.join(workdir, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
    quiet = dict(check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    subprocess.run(["openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2",
                    "-subj", "/CN=Zorv Download Test CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"], **quiet)
    subprocess.run(["openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1"], **quiet)
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key,
                    "-CAcreateserial", "-out", pem, "-days", "2", "-extfile", ext], **quiet)
    return ca_pem, pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def start(self, status, headers):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()

    def send_body(self, body, status=200, content_type="application/octet-stream"):
        self.start(status, [("Content-Type", content_type), ("Content-Length", str(len(body)))])
        self.wfile.write(body)

    def send_blocks(self, size, block, pause):
        self.start(200, [("Content-Length", str(size))])
        sent = 0
        while sent < size:
            n = min(len(block), size - sent)
            self.wfile.write(block[:n])
            self.wfile.flush()
            sent += n
            if pause:
                time.sleep(pause)

    def handle_any(self, body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        self.close_connection = True
        try:
            if url.path.startswith("/dir/"):
                self.send_body(FILE_BYTES)
            elif url.path == "/bytes":
                self.send_body(bytes.fromhex(query.get("hex", [""])[0]))
            elif url.path == "/slow":
                self.send_blocks(int(query.get("size", ["0"])[0]), b"s" * 16384, 0.05)
            elif url.path == "/fast":
                self.send_blocks(int(query.get("size", ["0"])[0]), b"f" * (1 << 20), 0)
            elif url.path == "/truncated":
                self.start(200, [("Content-Length", "1000")])
                self.wfile.write(b"t" * 500)
                self.wfile.flush()
            elif url.path == "/chunked":
                self.start(200, [("Transfer-Encoding", "chunked")])
                for i in range(10):
                    chunk = bytes([ord("a") + i]) * 1000
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.write(b"0\r\n\r\n")
            elif url.path == "/endless":
                self.start(200, [])
                block = b"e" * int(query.get("block", [str(1 << 20)])[0])
                pause = float(query.get("pause", ["0"])[0])
                while True:
                    self.wfile.write(block)
                    self.wfile.flush()
                    if pause:
                        time.sleep(pause)
            elif url.path == "/stall":
                if query.get("after", [""])[0] == "headers":
                    self.start(200, [("Content-Length", "1000000")])
                    self.wfile.write(b"h" * 100)
                    self.wfile.flush()
                # Until the client gives up and closes.
                self.rfile.read(1)
            elif url.path == "/redirect":
                self.start(302, [("Location", query.get("to", ["/"])[0]), ("Content-Length", "0")])
            elif url.path == "/echo":
                lines = [self.command, self.path, self.headers.get("Content-Type", ""),
                         self.headers.get("User-Agent", "")]
                self.send_body("\n".join(lines).encode("latin-1") + b"\n" + body, content_type="text/plain")
            else:
                self.send_body(b"not found", status=404, content_type="text/plain")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_any(self.rfile.read(length))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    workdir = sys.argv[1]
    os.makedirs(workdir, exist_ok=True)
    ca_pem, pem, key = make_certificates(workdir)
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY %d %d %s" % (plain.server_address[1], secure.server_address[1], ca_pem), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
