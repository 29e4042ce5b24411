#!/usr/bin/env python3
"""Memory of the real program under API clients that ask and never read: each of N clients
pipelines GetText of a 1 MB page for a while and reads nothing. The program must stay under a
resident size, keep serving another client meanwhile, and give the memory back once they leave.

    api_memory_test.py KAVIO [--clients N] [--seconds S] [--limit-mb M]
                                                     (under an X server, e.g. from xvfb-run)

Prints the resident sizes: before, the highest seen during the attack, and after the clients left.
"""

import argparse
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from e2e_support import fail, free_port, run_test, start, wait_for

parser = argparse.ArgumentParser()
parser.add_argument("kavio")
parser.add_argument("--clients", type=int, default=8)
parser.add_argument("--seconds", type=float, default=4.0)
parser.add_argument("--limit-mb", type=int, default=200)
ARGS = parser.parse_args()

WORK = tempfile.mkdtemp(prefix="kavio-apimem-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")
PORT = free_port()
# What the clients leave behind once they have gone, beyond the size before them.
KEPT_LIMIT_MB = 30


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    fail("kavio has gone")


class Client:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
        self.buffer = b""

    def line(self, timeout=10.0):
        self.sock.settimeout(timeout)
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                fail("the connection ended")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\r\n")
        return line

    def request(self, line, timeout=10.0):
        self.sock.sendall(line + b"\r\n")
        return self.line(timeout)


def attack(stop, errors):
    """Sends GetText as long as the program takes it and reads nothing, until `stop`."""
    try:
        sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
        sock.setblocking(False)
        block = b"GetText\r\n" * 1024
        while not stop.is_set():
            try:
                sock.send(block)
            except BlockingIOError:
                time.sleep(0.02)
            except OSError:
                break  # ended by the program: that is allowed
        stop.wait()
        sock.close()
    except Exception as error:
        errors.append(repr(error))


def main():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(ARGS.kavio, os.path.join(APP, "kavio"))
    with open(os.path.join(PERSONAL, "Kavio.ini"), "wb") as f:
        f.write(f"[KavioAPI]\r\nPortNumber={PORT}\r\n".encode())
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ.get("DISPLAY", ""),
           "XAUTHORITY": os.environ.get("XAUTHORITY", ""), "HOME": HOME,
           "USER": os.environ.get("USER", "user"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb"}
    with open(LOG, "ab") as log:
        kavio = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=subprocess.STDOUT)

    def greeted():
        try:
            client = Client()
            return client if client.line(5).startswith(b"Hello.") else None
        except OSError:
            return None
    reader = wait_for("the API did not greet within 20 s", greeted, timeout=20, interval=0.1)
    # A page of 1 MB: lines of 99 characters, CR between them on the wire.
    page = b"\r".join([b"x" * 99] * ((1 << 20) // 100))
    if reader.request(b"SetText " + page, 30) != b"Successed":
        fail("SetText of the 1 MB page failed")
    if len(reader.request(b"GetText", 30)) != len(page):
        fail("GetText did not give the page back")
    time.sleep(1)
    before = resident_mb(kavio.pid)

    stop = threading.Event()
    errors = []
    threads = [threading.Thread(target=attack, args=(stop, errors)) for _ in range(ARGS.clients)]
    for thread in threads:
        thread.start()
    peak = before
    slowest = 0.0
    deadline = time.monotonic() + ARGS.seconds
    while time.monotonic() < deadline:
        peak = max(peak, resident_mb(kavio.pid))
        asked = time.monotonic()
        if reader.request(b"Noop", 10) != b"Successed":
            fail("Noop failed while the clients were not reading")
        slowest = max(slowest, time.monotonic() - asked)
        time.sleep(0.1)
    peak = max(peak, resident_mb(kavio.pid))
    stop.set()
    for thread in threads:
        thread.join()
    if errors:
        fail(f"a client failed: {errors[0]}")
    time.sleep(2.5)  # the connections end and the memory is handed back
    after = resident_mb(kavio.pid)
    if reader.request(b"Noop") != b"Successed":
        fail("Noop failed after the clients left")
    print(f"{ARGS.clients} clients not reading: resident {before:.0f} MB before, "
          f"{peak:.0f} MB at most during, {after:.0f} MB after; "
          f"slowest Noop meanwhile {slowest * 1000:.0f} ms")
    if peak > ARGS.limit_mb:
        fail(f"the resident size reached {peak:.0f} MB (limit {ARGS.limit_mb} MB)")
    if after - before > KEPT_LIMIT_MB:
        fail(f"{after - before:.0f} MB stayed after the clients left")
    if slowest > 2:
        fail(f"a Noop waited {slowest:.1f} s while the clients were not reading")
    print("PASS")


run_test(main, WORK, log=LOG)
