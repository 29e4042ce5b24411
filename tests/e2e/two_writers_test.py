#!/usr/bin/env python3
"""Two Kavio programs on one personal folder, with no synchronisation engine between them: both
are sent a text for the same page at the same moment, round after round, and every text must
end up in a page that a book of the library lists — the open page or a "（競合）" page beside it.
A text whose request was answered "Successed" and that no listed page holds is the fault this
test exists for; it also counts texts answered "Function Failed" that are nowhere (a failure the
client was told about is no loss, but there is no reason for one here).

    two_writers_test.py KAVIO [--rounds N] [--seed S]     (under an X server)

The two programs share the personal folder through the location file beside each copy; each has
a home, a runtime folder (so each is a first instance) and an API port of its own. The settings
file is shared too, so the port is written into it before each program starts and read once at
its start.
"""

import argparse
import os
import pwd
import random
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import e2e_support
from e2e_support import Failure, fail, start, wait_for, write

parser = argparse.ArgumentParser()
parser.add_argument("kavio")
parser.add_argument("--rounds", type=int, default=10)
parser.add_argument("--seed", type=int, default=None)
ARGS = parser.parse_args()

SEED = ARGS.seed if ARGS.seed is not None else random.randrange(1 << 31)
RANDOM = random.Random(SEED)
WORK = tempfile.mkdtemp(prefix="kavio-writers-")
PERSONAL = os.path.join(WORK, "shared", "Kavio")
USER = pwd.getpwuid(os.getuid()).pw_name


class Client:
    """One API connection: request lines out, reply lines in, code page 932 on the wire."""

    def __init__(self, port, process):
        deadline = time.monotonic() + 20
        while True:
            if process.poll() is not None:
                fail(f"kavio ended during start-up with status {process.returncode}")
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=1)
                self.buffer = b""
                if self.reply(timeout=5).startswith(b"Hello."):
                    return
                self.sock.close()
            except OSError:
                pass
            if time.monotonic() > deadline:
                fail(f"the API on port {port} did not greet within 20 s")
            time.sleep(0.05)

    def send(self, name, argument=b""):
        self.sock.sendall(name.encode() + (b" " + argument if argument else b"") + b"\r\n")

    def reply(self, timeout=30):
        self.sock.settimeout(timeout)
        while b"\r\n" not in self.buffer:
            data = self.sock.recv(1 << 16)
            if not data:
                raise ConnectionError("connection closed")
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def call(self, name, argument=b""):
        self.send(name, argument)
        return self.reply()


class Side:
    """One program: a copy of the executable whose location file names the shared folder."""

    def __init__(self, name):
        self.name = name
        self.root = os.path.join(WORK, name)
        self.home = os.path.join(self.root, "home")
        self.app = os.path.join(self.root, "app")
        self.run = os.path.join(self.root, "run")
        self.log = os.path.join(self.root, "kavio.log")
        os.makedirs(os.path.join(self.home, "Documents"))
        os.makedirs(self.app)
        os.makedirs(self.run, mode=0o700)
        shutil.copy(ARGS.kavio, os.path.join(self.app, "kavio"))
        write(os.path.join(self.app, "Kavio.ini"), f"[PersonalDirectory]\n{USER}={PERSONAL}\n")
        self.port = e2e_support.free_port(rng=RANDOM)
        self.process = None
        self.client = None

    def start(self):
        write(os.path.join(PERSONAL, "Kavio.ini"),
              f"[KavioAPI]\nPortNumber={self.port}\n[Window]\nShowTaskTray=0\n")
        env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ.get("DISPLAY", ""),
               "XAUTHORITY": os.environ.get("XAUTHORITY", ""), "HOME": self.home, "USER": USER,
               "XDG_RUNTIME_DIR": self.run, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
        with open(self.log, "ab") as log:
            self.process = start([os.path.join(self.app, "kavio")], env=env, stdout=log,
                                 stderr=subprocess.STDOUT)
        self.client = Client(self.port, self.process)


def body(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.split(b"[EOH]\r\n", 1)[1] if data.startswith(b"; Kavio") else data


def listed_texts():
    """The bodies of every page that a book of the library lists."""
    texts = []
    list_file = os.path.join(PERSONAL, "BookFileList.lst")
    if not os.path.exists(list_file):
        return b""
    with open(list_file, "rb") as f:
        books = [line.decode("cp932") for line in f.read().split(b"\r\n") if line]
    for book in books:
        path = os.path.join(PERSONAL, book)
        if not os.path.exists(path):
            continue
        for page in body(path).split(b"\r\n"):
            page_path = os.path.join(PERSONAL, page.decode("cp932"))
            if page and os.path.isfile(page_path):
                texts.append(body(page_path))
    return b"\n".join(texts)


def texts_on_disk():
    """Every page file's body, listed or not."""
    return b"\n".join(body(os.path.join(PERSONAL, n)) for n in os.listdir(PERSONAL) if n.endswith(".memo"))


def main():
    print(f"two_writers_test: seed {SEED}, {ARGS.rounds} rounds (rerun with --seed {SEED})")
    os.makedirs(PERSONAL)
    one, two = Side("one"), Side("two")
    start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    one.start()
    two.start()

    lost = []          # (round, side, reply) of texts that no listed page holds
    unlisted = 0       # of those, texts a page file holds that no book lists
    started = time.monotonic()
    for round_number in range(ARGS.rounds):
        texts = {side.name: f"{side.name} {round_number} {RANDOM.randrange(1 << 30)}".encode()
                 for side in (one, two)}
        replies = {}

        def send(side, delay):
            time.sleep(delay)
            replies[side.name] = side.client.call("SetText", texts[side.name])

        # The same moment, give or take a few milliseconds either way.
        offset = RANDOM.uniform(0, 0.02)
        threads = [threading.Thread(target=send, args=(one, offset if RANDOM.random() < 0.5 else 0)),
                   threading.Thread(target=send, args=(two, offset))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for side in (one, two):
            if side.process.poll() is not None:
                fail(f"{side.name} ended with status {side.process.returncode}")

        def all_listed():
            listed = listed_texts()
            return all(text in listed for text in texts.values())
        try:
            wait_for("", all_listed, timeout=8, interval=0.05)
        except Failure:
            listed = listed_texts()
            anywhere = texts_on_disk()
            for side in (one, two):
                if texts[side.name] not in listed:
                    lost.append((round_number, side.name, replies[side.name].decode(errors="replace")))
                    if texts[side.name] in anywhere:
                        unlisted += 1
        # Both programs settle (reading back the page and the book the other wrote).
        time.sleep(RANDOM.uniform(0, 0.3))

    answered_ok = sum(1 for _, _, reply in lost if reply == "Successed")
    pages = sum(1 for n in os.listdir(PERSONAL) if n.endswith(".memo"))
    print(f"two_writers_test: {ARGS.rounds} rounds in {time.monotonic() - started:.0f} s, "
          f"{pages} page files at the end; "
          f"{len(lost)} of {2 * ARGS.rounds} texts in no listed page ({unlisted} only in an unlisted "
          f"file), {answered_ok} of them answered Successed")
    for round_number, name, reply in lost[:10]:
        print(f"  round {round_number}: the text of {name} (answered {reply!r})")
    for side in (one, two):
        side.process.terminate()
        side.process.wait(timeout=20)
    if lost:
        fail(f"{len(lost)} texts lost")
    print("PASS")


def report():
    for name in ("one", "two"):
        log = os.path.join(WORK, name, "kavio.log")
        if os.path.exists(log):
            print(f"--- {name}/kavio.log:")
            print(open(log, errors="replace").read()[-1500:])


if __name__ == "__main__":
    e2e_support.run_test(main, WORK, report=report)
