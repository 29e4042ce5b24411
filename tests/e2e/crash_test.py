#!/usr/bin/env python3
"""Crash consistency of the real program: edits arrive through the text API and the program is
killed with SIGKILL at random moments, over and over. Every file must survive every kill whole.

    crash_test.py KAVIO KAVIOCTL [--rounds N] [--seed S]     (under an X server, e.g. xvfb-run)

Each round starts the program (a copy with its own home folder, runtime folder and API port) and
checks what the kill before left on disk:
- every page, book, list and settings file reads: not empty, every line ended by CR LF, a page
  or book with its marker line and "[EOH]", a book and the list naming files that exist, the
  settings made of sections, entries and raw lines and still holding the API port;
- the page holds the last text whose request was answered "Successed", or a text sent after it
  (a request the kill cut off may or may not have reached the disk), and the program shows it;
- once the program has started, no temporary file (".kavio-tmp.*") is left in its folders.
Then it sends a few edits, SetText of a text that grows from round to round and SetSelText at
the end of the text, each answered before the next, sends one more and kills the program at a
random moment: right away, after a random delay near the time an edit takes to be answered
(the page is written just before the answer, so that many kills fall into a write), or some time after the reply.
"""

import argparse
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from e2e_support import Failure, fail
import e2e_support


def free_port():
    return e2e_support.free_port(rng=RANDOM)


parser = argparse.ArgumentParser()
parser.add_argument("kavio")
parser.add_argument("kavioctl")
parser.add_argument("--rounds", type=int, default=30)
parser.add_argument("--seed", type=int, default=None)
ARGS = parser.parse_args()

SEED = ARGS.seed if ARGS.seed is not None else random.randrange(1 << 31)
RANDOM = random.Random(SEED)
WORK = tempfile.mkdtemp(prefix="kavio-crash-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")
TEMP_PREFIX = ".kavio-tmp."
PAGE_MARKER = "; Kavio Page File".encode()
BOOK_MARKER = "; Kavio Book File".encode()
processes = []


PORT = free_port()


def prepare():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(ARGS.kavio, os.path.join(APP, "kavio"))
    with open(os.path.join(PERSONAL, "Kavio.ini"), "wb") as f:
        f.write(f"[KavioAPI]\r\nPortNumber={PORT}\r\n".encode())


def start():
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ.get("DISPLAY", ""),
           "XAUTHORITY": os.environ.get("XAUTHORITY", ""), "HOME": HOME,
           "USER": os.environ.get("USER", "user"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb"}
    with open(LOG, "ab") as log:
        process = subprocess.Popen([os.path.join(APP, "kavio")], env=env, stdout=log,
                                   stderr=subprocess.STDOUT)
    processes.append(process)
    return process


class Client:
    """One API connection: request lines out, reply lines in, code page 932 on the wire."""

    def __init__(self, process):
        deadline = time.monotonic() + 20
        while True:
            if process.poll() is not None:
                fail(f"kavio ended during start-up with status {process.returncode}")
            try:
                self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=1)
                self.buffer = b""
                greeting = self.reply(timeout=5)
                if greeting.startswith(b"Hello."):
                    break
                self.sock.close()
            except OSError:
                pass
            if time.monotonic() > deadline:
                fail(f"the API on port {PORT} did not greet within 20 s")
            time.sleep(0.05)

    def send(self, name, argument=b""):
        line = name.encode() + (b" " + argument if argument else b"") + b"\r\n"
        self.sock.sendall(line)

    def reply(self, timeout=20):
        self.sock.settimeout(timeout)
        while b"\r\n" not in self.buffer:
            data = self.sock.recv(1 << 20)
            if not data:
                raise ConnectionError("connection closed")
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def call(self, name, argument=b""):
        self.send(name, argument)
        return self.reply()

    def close(self):
        self.sock.close()


def growing_text(round_number, serial):
    """A page text of some kilobytes up to a megabyte, larger each round: Japanese lines
    (with "ソ" 83 5C and "ポ" 83 7C), no final line break. Lines are joined by CR LF."""
    size = min(1 << 20, int(4096 * 1.3 ** round_number))
    line = f"第{round_number}回 {serial} 日本語のメモ ソ表ポ　全角 abcdefghij 0123456789"
    count = max(1, size // (len(line.encode("cp932")) + 2))
    return "\r\n".join(f"{line} {i}" for i in range(count)).encode("cp932")


def wire(text):
    # CR LF travels as CR: a text is one request line.
    return text.replace(b"\r\n", b"\r")


def lines_of(data):
    """The lines of a file that must end every line with CR LF, or a failure saying why not."""
    if not data:
        return None, "empty"
    if not data.endswith(b"\r\n"):
        return None, "its last line has no CR LF"
    lines = data[:-2].split(b"\r\n")
    if any(b"\r" in line or b"\n" in line for line in lines):
        return None, "a line ends without CR LF"
    return lines, None


def check_headed(path, marker):
    with open(path, "rb") as f:
        lines, problem = lines_of(f.read())
    name = os.path.basename(path)
    if problem:
        fail(f"{name}: {problem}")
    if not lines[0].startswith(marker):
        fail(f"{name}: no marker line, starts with {lines[0][:40]!r}")
    if b"[EOH]" not in lines:
        fail(f"{name}: no [EOH] line")
    return lines[lines.index(b"[EOH]") + 1:]


def check_files(after_start):
    """Every file in the program's folders reads; temporary files only right after a kill."""
    temporary = []
    for folder in (PERSONAL, APP):
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if name.startswith(TEMP_PREFIX):
                temporary.append(name)
            elif name.endswith(".memo"):
                check_headed(path, PAGE_MARKER)
            elif name.endswith(".book"):
                for page in check_headed(path, BOOK_MARKER):
                    if not os.path.isfile(os.path.join(PERSONAL, page.decode("cp932"))):
                        fail(f"{name} names the page {page!r}, which does not exist")
            elif name == "BookFileList.lst":
                with open(path, "rb") as f:
                    lines, problem = lines_of(f.read())
                if problem:
                    fail(f"{name}: {problem}")
                for book in lines:
                    if not os.path.isfile(os.path.join(PERSONAL, book.decode("cp932"))):
                        fail(f"{name} names {book!r}, which does not exist")
            elif name.endswith(".ini"):
                with open(path, "rb") as f:
                    lines, problem = lines_of(f.read())
                if problem:
                    fail(f"{folder}/{name}: {problem}")
                for line in lines:
                    if line and not re.fullmatch(rb"\[[^\]]*\]|[^=\[;][^=]*=.*|[^\[;].*", line):
                        fail(f"{folder}/{name}: the line {line!r} is no INI line")
                if folder == PERSONAL and f"PortNumber={PORT}".encode() not in lines:
                    fail(f"{name} lost the API port")
    if after_start and temporary:
        fail(f"temporary files left after the start: {temporary}")
    return temporary


def only_page():
    pages = [n for n in os.listdir(PERSONAL) if n.endswith(".memo")]
    if len(pages) != 1:
        fail(f"expected one page file, found {pages}")
    return os.path.join(PERSONAL, pages[0])


def page_text(path):
    return b"\r\n".join(check_headed(path, PAGE_MARKER))


def kill(process):
    process.send_signal(signal.SIGKILL)
    process.wait(timeout=10)


def main():
    print(f"crash_test: seed {SEED}, {ARGS.rounds} rounds (rerun with --seed {SEED})")
    prepare()
    acknowledged = None   # the last text answered "Successed"
    candidates = []       # what the page may hold: that text, or one sent after it
    kills_mid_write = 0
    late_texts = 0
    started = time.monotonic()
    for round_number in range(ARGS.rounds):
        process = start()
        client = Client(process)
        check_files(after_start=True)
        page = only_page()
        shown = page_text(page)
        if acknowledged is not None and shown not in candidates:
            fail(f"round {round_number}: the page holds {len(shown)} bytes starting "
                 f"{shown[:60]!r}, neither the last acknowledged text ({len(acknowledged)} bytes) "
                 f"nor one sent after it")
        if acknowledged is not None and shown != acknowledged:
            late_texts += 1
        text = client.call("GetText")
        if text != wire(shown):
            fail(f"round {round_number}: GetText does not give the text of the page file")
        acknowledged, candidates = shown, [shown]

        # Edits answered one after the other: each answer makes its text the acknowledged one.
        edits = RANDOM.randint(1, 3)
        answer_time = 0.0  # how long the last answered edit took: the window a kill should hit
        for serial in range(edits + 1):
            if RANDOM.random() < 0.5:
                new_text = growing_text(round_number, serial)
                request = ("SetText", wire(new_text))
            else:
                if client.call("SetSelStart", str(len(acknowledged)).encode()) != b"Successed":
                    fail("SetSelStart was not answered Successed")
                added = f"\r\n追記 {round_number}-{serial} ソ表ポ".encode("cp932")
                new_text = acknowledged + added
                request = ("SetSelText", wire(added))
            sent = time.monotonic()
            client.send(*request)
            if serial < edits:
                if client.reply() != b"Successed":
                    fail(f"{request[0]} was not answered Successed")
                acknowledged, candidates = new_text, [new_text]
                answer_time = time.monotonic() - sent
                continue
            # The last edit: killed right away, after a random delay, or after its answer.
            candidates = [acknowledged, new_text]
            moment = RANDOM.random()
            if moment < 0.2:
                pass
            elif moment < 0.8:
                # The file is written at the end of an edit, just before its answer.
                time.sleep(RANDOM.uniform(0.5, 1.1) * answer_time)
            else:
                if client.reply() != b"Successed":
                    fail(f"{request[0]} was not answered Successed")
                acknowledged, candidates = new_text, [new_text]
                time.sleep(RANDOM.uniform(0, 0.05))
        kill(process)
        client.close()
        if check_files(after_start=False):
            kills_mid_write += 1
        shown = page_text(only_page())
        if shown not in candidates:
            fail(f"round {round_number}: after the kill the page holds {len(shown)} bytes, "
                 f"neither the last acknowledged text nor one sent after it")

    process = start()
    Client(process).close()
    check_files(after_start=True)
    if page_text(only_page()) not in candidates:
        fail("the last start does not show the last acknowledged text")
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=15)
    check_files(after_start=False)
    print(f"crash_test: {ARGS.rounds} kills in {time.monotonic() - started:.0f} s; "
          f"{kills_mid_write} left a temporary file, {late_texts} pages held a text sent after "
          f"the last acknowledged one")


try:
    main()
    print("PASS")
    status = 0
except (Failure, OSError, subprocess.TimeoutExpired) as error:
    print(f"FAIL: {error}")
    if os.path.exists(LOG):
        with open(LOG, "rb") as f:
            print("--- output of kavio:")
            print(f.read()[-4000:].decode("utf-8", "replace"))
    status = 1
finally:
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(WORK, ignore_errors=True)
sys.exit(status)
