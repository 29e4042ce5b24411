#!/usr/bin/env python3
"""Echo as a user meets it, under openbox with real keys: a client's Echo opens one box and
is answered when a key closes it; meanwhile another client's Echo fails at once and its other
requests are served; once the box is closed the keys are back in the memo pad.

    echo_test.py KAVIO      (under an X server, e.g. from xvfb-run)
"""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

from e2e_support import fail, free_port, key, run, run_test, start, wait_for, write
import sys

KAVIO = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="kavio-echo-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")
PORT = free_port()


class Client:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
        self.buffer = b""
        if not self.line().startswith(b"Hello."):
            fail("no greeting")

    def line(self, timeout=10.0):
        self.sock.settimeout(timeout)
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("the connection ended")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\r\n")
        return line

    def send(self, line):
        self.sock.sendall(line + b"\r\n")

    def request(self, line, timeout=10.0):
        self.send(line)
        return self.line(timeout)

    def nothing_within(self, seconds):
        try:
            got = self.line(seconds)
        except socket.timeout:
            return True
        fail(f"a reply came while the box was open: {got!r}")


def active_name():
    return run("xdotool", "getactivewindow", "getwindowname", check=False).strip()


def window_named(pid, name):
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        if "IsViewable" in run("xwininfo", "-id", w, check=False) and \
                run("xdotool", "getwindowname", w, check=False).strip() == name:
            return w
    return None


def main():
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    write(os.path.join(PERSONAL, "Kavio.ini"), f"[KavioAPI]\nAcceptAPI=1\nPortNumber={PORT}\n")
    with open("/etc/xdg/openbox/rc.xml") as f:
        rc = re.sub(r"<keybind .*?</keybind>", "", f.read(), flags=re.S)
    with open(os.path.join(WORK, "rc.xml"), "w") as f:
        f.write(rc)
    start(["openbox", "--sm-disable", "--config-file", os.path.join(WORK, "rc.xml")],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False))
    # A tray, so that no notice about a missing one is up at the start.
    start(["trayer", "--SetDockType", "true", "--edge", "bottom", "--align", "right", "--widthtype",
           "request", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the tray", lambda: "_NET_SYSTEM_TRAY" in run("xprop", "-root", check=False) or
             run("xdotool", "search", "--class", "trayer", check=False).strip())
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
           "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    with open(LOG, "ab") as log:
        kavio = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=log)

    def connected():
        try:
            return Client()
        except OSError:
            return None
    first = wait_for("the API", connected, timeout=15, interval=0.1)
    second = Client()
    main_window = wait_for("the main window", lambda: window_named(kavio.pid, "Kavio"))
    run("xdotool", "windowactivate", "--sync", main_window, check=False)
    wait_for("the window's focus", lambda: active_name() == "Kavio")
    # A click into the memo pad, as a user starts typing.
    run("xdotool", "mousemove", "--window", main_window, "300", "150", "click", "1")
    key("a", "b", "c")
    wait_for("typed text in the pad", lambda: second.request(b"GetText") == b"abc")

    # One box; the other client is told at once that its Echo cannot be shown, and is served.
    first.send(b"Echo from the first client")
    wait_for("the Echo box to take the keys", lambda: active_name() == "情報")
    asked = time.monotonic()
    if second.request(b"Echo from the second client") != b"Function Failed":
        fail("a second Echo was not refused while a box was open")
    if time.monotonic() - asked > 2:
        fail("the refused Echo waited for the box")
    if second.request(b"Noop") != b"Successed":
        fail("the other client was not served while the box was open")
    first.nothing_within(0.3)
    if len([w for w in run("xdotool", "search", "--name", "^情報$", check=False).split()
            if "IsViewable" in run("xwininfo", "-id", w, check=False)]) != 1:
        fail("not exactly one box is open")

    # Return closes it: the reply comes, and the keys are back in the memo pad.
    key("Return")
    if first.line(5) != b"Successed":
        fail("Echo was not answered when its box closed")
    wait_for("the keys back on the window after Return", lambda: active_name() == "Kavio")
    key("d")
    wait_for("a key after the box in the pad", lambda: second.request(b"GetText") == b"abcd")

    # The other client may show its text now; Esc closes that box the same way.
    second.send(b"Echo now the second")
    wait_for("the second Echo box", lambda: active_name() == "情報")
    key("Escape")
    if second.line(5) != b"Successed":
        fail("the second Echo was not answered when Esc closed its box")
    wait_for("the keys back on the window after Esc", lambda: active_name() == "Kavio")
    key("e")
    wait_for("a key after the second box in the pad", lambda: first.request(b"GetText") == b"abcde")
    print("PASS")


run_test(main, WORK, log=LOG, gentle=True)
