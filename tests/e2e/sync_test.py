#!/usr/bin/env python3
"""Two Kavio instances whose personal folders a real synchronisation engine keeps in step: two
Syncthing daemons on loopback, each with a home of its own, sharing one folder between the two
personal folders. Text set through the first Kavio's API appears in the second's; typing on
both sides of the same page at once ends with both texts in pages of the book on both sides; a
page and a book added on one side appear on the other.

Then, round after round: a book made on both machines at the same moment must be listed on
both, and a page edited on one machine while its book is deleted on the other must stay listed
(in the first book) with the text typed there, on both machines.

    sync_test.py KAVIO KAVIOCTL [--rounds N]    (under an X server, e.g. from xvfb-run)

Skips (exit 0 with a message) when syncthing cannot start here.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

from e2e_support import fail, run_test, start, write
import e2e_support


def free_port(low=10000, high=32767):
    return e2e_support.free_port(low, high, host="127.0.0.1", tries=500)


def read(path):
    return e2e_support.read(path, errors="replace")


def wait_for(what, predicate, timeout=20.0):
    return e2e_support.wait_for(what, predicate, timeout, interval=0.2)


parser = argparse.ArgumentParser()
parser.add_argument("kavio")
parser.add_argument("kavioctl")
parser.add_argument("--rounds", type=int, default=2)
ARGS = parser.parse_args()
KAVIO, KAVIOCTL = ARGS.kavio, ARGS.kavioctl
WORK = tempfile.mkdtemp(prefix="kavio-sync-")


class Side:
    """One machine: a home with a personal folder, a Syncthing daemon and a Kavio."""

    def __init__(self, name):
        self.name = name
        self.root = os.path.join(WORK, name)
        self.home = os.path.join(self.root, "home")
        self.personal = os.path.join(self.home, "Documents", "Kavio")
        self.sync_home = os.path.join(self.root, "syncthing")
        self.run = os.path.join(self.root, "run")
        self.app = os.path.join(self.root, "app")
        os.makedirs(self.personal)
        os.makedirs(self.run, mode=0o700)
        os.makedirs(self.app)
        shutil.copy(KAVIO, os.path.join(self.app, "kavio"))
        self.api_port = free_port()
        self.listen_port = free_port(40000, 50000)
        self.gui_port = free_port(50001, 60000)
        self.kavio = None
        self.device = None

    # --- the library -----------------------------------------------------------------------
    def seed(self):
        # Each machine has settings of its own (its API port); the notes are shared.
        write(os.path.join(self.personal, "Kavio.ini"),
              f"[KavioAPI]\nPortNumber={self.api_port}\n[Window]\nShowTaskTray=0\n")
        write(os.path.join(self.personal, "BookFileList.lst"), "shared.book\n")
        write(os.path.join(self.personal, "shared.book"),
              "; Kavio Book File\nTitle=Shared\nLastIndex=0\n[EOH]\nshared.memo\n")
        write(os.path.join(self.personal, "shared.memo"),
              "; Kavio Page File\nTitle=Shared page\nPriority=3\n[EOH]\nstart\n")
        with open(os.path.join(self.personal, ".stignore"), "w") as f:
            f.write("Kavio.ini\n.kavio-tmp.*\n")
        os.makedirs(os.path.join(self.personal, ".stfolder"), exist_ok=True)

    def listed_texts(self):
        """The bodies of every page a book of the library lists, joined."""
        texts = []
        try:
            for book in self.books():
                path = os.path.join(self.personal, book)
                if not os.path.isfile(path):
                    continue
                for name in read(path).split("[EOH]\r\n", 1)[-1].split("\r\n"):
                    page = os.path.join(self.personal, name)
                    if name and os.path.isfile(page):
                        texts.append(read(page).split("[EOH]\r\n", 1)[-1])
        except OSError:
            return ""
        return "\n".join(texts)

    def books(self):
        try:
            return [b for b in read(os.path.join(self.personal, "BookFileList.lst")).split("\r\n") if b]
        except OSError:  # between a synchronisation engine's removal and its rename
            return []

    def page_texts(self):
        """The texts of the pages the book lists, as the files hold them."""
        texts = []
        book = read(os.path.join(self.personal, "shared.book"))
        for name in book.split("[EOH]\r\n", 1)[1].split("\r\n"):
            path = os.path.join(self.personal, name)
            if name and os.path.exists(path):
                texts.append(read(path).split("[EOH]\r\n", 1)[-1])
        return texts

    # --- Syncthing ---------------------------------------------------------------------------
    def generate(self):
        out = subprocess.run(["syncthing", "generate", f"--home={self.sync_home}", "--no-default-folder"],
                             capture_output=True, text=True)
        match = re.search(r"Device ID: (\S+)", out.stdout + out.stderr)
        if not match:
            raise OSError("syncthing generate gave no device ID: " + out.stderr[-300:])
        self.device = match.group(1)

    def configure(self, other):
        path = os.path.join(self.sync_home, "config.xml")
        tree = ElementTree.parse(path)
        root = tree.getroot()
        options = root.find("options")
        for key, value in {"listenAddress": f"tcp://127.0.0.1:{self.listen_port}",
                           "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
                           "relaysEnabled": "false", "natEnabled": "false", "urAccepted": "-1",
                           "startBrowser": "false", "crashReportingEnabled": "false",
                           "autoUpgradeIntervalH": "0"}.items():
            element = options.find(key)
            if element is None:
                element = ElementTree.SubElement(options, key)
            element.text = value
        root.find("gui").find("address").text = f"127.0.0.1:{self.gui_port}"
        self.api_key = root.find("gui").find("apikey").text
        folder = ElementTree.SubElement(root, "folder", {
            "id": "kavio", "label": "Kavio", "path": self.personal, "type": "sendreceive",
            "rescanIntervalS": "5", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1"})
        # A folder made in the engine's own interface keeps the losing version of a file changed
        # on both sides as a copy; an element left out of the file would be 0 (no copies).
        ElementTree.SubElement(folder, "maxConflicts").text = "10"
        for device in (self.device, other.device):
            ElementTree.SubElement(folder, "device", {"id": device})
        device = ElementTree.SubElement(root, "device", {"id": other.device, "name": other.name,
                                                         "compression": "metadata"})
        ElementTree.SubElement(device, "address").text = f"tcp://127.0.0.1:{other.listen_port}"
        tree.write(path)

    def serve(self):
        env = dict(os.environ, STNOUPGRADE="1", HOME=self.home)
        log = open(os.path.join(self.root, "syncthing.log"), "ab")
        start(["syncthing", "serve", f"--home={self.sync_home}", "--no-browser", "--no-restart"],
              env=env, stdout=log, stderr=log)

    def rest(self, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}",
                                         headers={"X-API-Key": self.api_key})
        with urllib.request.urlopen(request, timeout=5) as response:
            return response.read().decode()

    def connected(self, other):
        try:
            connections = json.loads(self.rest("/rest/system/connections"))["connections"]
            return connections.get(other.device, {}).get("connected", False)
        except (OSError, ValueError, KeyError):
            return False

    # --- Kavio ------------------------------------------------------------------------------
    def start_kavio(self):
        env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": self.home,
               "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": self.run,
               "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
        if os.environ.get("XAUTHORITY"):
            env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        log = open(os.path.join(self.root, "kavio.log"), "ab")
        self.kavio = start([os.path.join(self.app, "kavio")], env=env, stdout=log, stderr=log)
        wait_for(f"{self.name}: the API did not answer", lambda: self.ctl("Noop") == "Successed")

    def ctl(self, *args):
        result = subprocess.run([KAVIOCTL, "--port", str(self.api_port), *args], capture_output=True,
                                timeout=10)
        return result.stdout.decode("cp932", errors="replace").rstrip("\r\n").replace("\r", "\n")

    def key(self, *keys, settle=0.5):
        window = None
        for w in subprocess.run(["xdotool", "search", "--pid", str(self.kavio.pid)], capture_output=True,
                                text=True).stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
            info = subprocess.run(["xwininfo", "-id", w], capture_output=True, text=True).stdout
            if name == "Kavio" and "IsViewable" in info and "Override Redirect State: no" in info:
                window = w
        if not window:
            fail(f"{self.name}: no window")
        subprocess.run(["xdotool", "windowactivate", "--sync", window], capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys])
        time.sleep(settle)


def in_step(one, two):
    """Both personal folders hold the same notes (the settings and temporary files aside)."""
    def notes(side):
        found = {}
        for name in os.listdir(side.personal):
            path = os.path.join(side.personal, name)
            if os.path.isfile(path) and name not in ("Kavio.ini", ".stignore") and not name.startswith("."):
                with open(path, "rb") as f:
                    found[name] = f.read()
        return found
    return notes(one) == notes(two)


def main():
    if not shutil.which("syncthing"):
        print("SKIP: syncthing is not installed")
        return 0
    one, two = Side("one"), Side("two")
    for side in (one, two):
        side.seed()
    try:
        for side in (one, two):
            side.generate()
    except OSError as error:
        print(f"SKIP: syncthing cannot start here: {error}")
        return 0
    one.configure(two)
    two.configure(one)
    # openbox without its own key bindings, which take Ctrl+Alt+Tab for the whole screen.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = re.sub(r"<keybind .*?</keybind>", "", f.read(), flags=re.S)
    rc = os.path.join(WORK, "rc.xml")
    with open(rc, "w") as f:
        f.write(config)
    start(["openbox", "--sm-disable", "--config-file", rc], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    for side in (one, two):
        side.serve()
    wait_for("the Syncthing daemons did not connect", lambda: one.connected(two) and two.connected(one), 60)
    for side in (one, two):
        side.start_kavio()

    # Text set on one side appears in the other's Kavio.
    began = time.time()
    one.ctl("SetText", "from one")
    wait_for("the text set on one did not reach two's Kavio", lambda: two.ctl("GetText") == "from one", 30)
    print(f"one -> two: {time.time() - began:.1f} s")

    # Typing on both sides of the same page at once keeps both texts, on both sides.
    time.sleep(12)  # longer than two sees a change as made at the same time as its own write
    one.ctl("SetText", "alpha side")
    two.ctl("SetText", "beta side")

    def both_texts_everywhere():
        if not in_step(one, two):
            return False
        for side in (one, two):
            texts = "\n".join(side.page_texts())
            if "alpha side" not in texts or "beta side" not in texts:
                return False
        return True
    wait_for("typing on both sides lost a text: " + repr(one.page_texts()) + " / " + repr(two.page_texts()),
             both_texts_everywhere, 60)

    # A page and a book made on one side appear on the other.
    one.key("ctrl+n")
    one.key("ctrl+shift+n")
    wait_for("the book made on one did not reach two's Kavio", lambda: two.ctl("GetBookCount") == "2", 30)
    wait_for("the folders did not come to the same notes", lambda: in_step(one, two), 30)
    pages = len(two.page_texts())
    print(f"pages of the shared book on two: {pages}")
    if pages < 3:
        fail("the page made on one is not in two's book")

    lost = deleted_book_rounds(one, two) + books_at_once_rounds(one, two)
    if lost:
        fail("; ".join(lost))
    print("ok")
    return 0


def deleted_book_rounds(one, two):
    """Two makes a book and one opens it; then one deletes the book (with its pages) while two
    sets the text of its page. The text set on two must be in a page a book lists, on both
    sides: the page is kept in the first book."""
    lost = []
    for round_number in range(ARGS.rounds):
        books = len(one.books())
        two.key("ctrl+shift+n")
        marker = f"book page {round_number}"
        if two.ctl("SetText", marker) != "Successed":
            fail("SetText on two's new book was not answered Successed")
        wait_for("two's new book did not reach one", lambda: len(one.books()) == books + 1, 30)
        wait_for("the folders did not come to the same notes", lambda: in_step(one, two), 30)
        # Which book one shows after the last round's deletion (the one before it, or the first
        # book that took the kept page) is not what this round is about: the books are stepped
        # through until the new one shows.
        for _ in range(books + 1):
            one.key("ctrl+alt+Tab")
            try:
                wait_for("", lambda: one.ctl("GetText") == marker, 3)
                break
            except e2e_support.Failure:
                pass
        else:
            fail(f"one did not open two's new book: it shows {one.ctl('GetText')!r} of {one.ctl('GetBookCount')} books")
        # A book removed within seconds of being made on the other machine counts there as one
        # not seen yet, and stays: a user removes a book that has been there a while.
        time.sleep(12)
        edit = f"edited while deleted {round_number}"
        one.key("ctrl+shift+Delete")
        one.key("Return", settle=0)
        time.sleep(round_number % 3 * 0.3)
        try:
            reply = two.ctl("SetText", edit)
        except subprocess.TimeoutExpired:
            # A question holds the request up; the user answers it as most would.
            reply = "no answer: a question was open"
            two.key("Return")

        def kept():
            return in_step(one, two) and edit in one.listed_texts() and edit in two.listed_texts()
        try:
            wait_for("", kept, 40)
        except e2e_support.Failure:
            where = [side.name for side in (one, two) if edit not in side.listed_texts()]
            lost.append(f"round {round_number}: the text set on two ({reply}) while one deleted its "
                        f"book is in no listed page on {', '.join(where) or 'neither side, but the folders differ'}")
        wait_for("one still lists the deleted book", lambda: len(one.books()) == books, 30)
        wait_for("the folders did not come to the same notes", lambda: in_step(one, two), 30)
    print(f"deleted book and edited page: {len(lost)} of {ARGS.rounds} texts lost")
    return lost


def books_at_once_rounds(one, two):
    """A book made on both sides at the same moment: both are listed on both sides."""
    lost = []
    for round_number in range(ARGS.rounds):
        before = set(one.books())
        one.key("ctrl+shift+n", settle=0)
        two.key("ctrl+shift+n", settle=0)

        def both_listed():
            return in_step(one, two) and len(set(one.books()) - before) == 2 and \
                len(set(two.books()) - before) == 2
        try:
            wait_for("", both_listed, 40)
        except e2e_support.Failure:
            lost.append(f"round {round_number}: of two books made at once, one lists "
                        f"{len(set(one.books()) - before)} and two {len(set(two.books()) - before)}")
        time.sleep(3)
    print(f"books made at once: {len(lost)} of {ARGS.rounds} rounds lost a book")
    return lost


def report():
    for name in ("one", "two"):
        personal = os.path.join(WORK, name, "home", "Documents", "Kavio")
        if os.path.isdir(personal):
            print(f"--- {name}: " + ", ".join(sorted(os.listdir(personal))))
            for file in sorted(os.listdir(personal)):
                path = os.path.join(personal, file)
                if os.path.isfile(path) and file.endswith((".memo", ".book", ".lst")):
                    print(f"    {file}: {read(path)!r}")
        for log in ("kavio.log", "syncthing.log"):
            path = os.path.join(WORK, name, log)
            if os.path.exists(path):
                print(f"--- {name}/{log}:")
                print(open(path, errors="replace").read()[-1500:])


if __name__ == "__main__":
    run_test(main, WORK, report=report, gentle=True)
