"""What the end-to-end tests share: failures, free ports, CP932 files with CR LF, waiting for a
condition, commands and processes, keys through xdotool, and the run that cleans up after
itself. The tests import it from their own folder."""

import os
import random
import shutil
import socket
import subprocess
import sys
import time


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def free_port(low=10000, high=32767, host="0.0.0.0", rng=random, tries=200):
    """A port nobody listens on, in low..high (the settings accept 1024..32767, below the
    system's ephemeral range)."""
    for _ in range(tries):
        port = rng.randint(low, high)
        with socket.socket() as s:
            try:
                s.bind((host, port))
            except OSError:
                continue
            return port
    fail("no free port")


def write(path, text):
    """`text` as Kavio's files hold it: CP932 with CR LF; the folder is made when missing."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("cp932").replace(b"\n", b"\r\n"))


def read(path, errors="strict"):
    with open(path, "rb") as f:
        return f.read().decode("cp932", errors=errors)


def wait_for(what, predicate, timeout=5.0, interval=0.05):
    """The first true value of predicate() within `timeout` seconds; fails with `what`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    fail(what)


def run(*args, check=True):
    return subprocess.run(args, capture_output=True, text=True, check=check, timeout=20).stdout


def key(*keys, clear_modifiers=True):
    """Keys pressed as a user presses them, through the X server."""
    subprocess.run(["xdotool", "key", *(["--clearmodifiers"] if clear_modifiers else []), *keys],
                   check=True)


# Every process a test starts, ended by run_test in the reverse order.
processes = []


def start(args, **kwargs):
    process = subprocess.Popen(args, **kwargs)
    processes.append(process)
    return process


def stop_all(gentle=False):
    """Ends the started processes: killed at once, or asked to end first when `gentle`."""
    for p in reversed(processes):
        if p.poll() is not None:
            continue
        if gentle:
            p.terminate()
            try:
                p.wait(timeout=5)
                continue
            except subprocess.TimeoutExpired:
                pass
        p.kill()
        p.wait()


def run_test(main, work, log=None, report=None, gentle=False):
    """Runs main() and exits with its status: a Failure is printed (with what `report` prints
    and the end of `log` when there is one), every started process is ended and `work`
    removed, whatever happened."""
    status = 1
    try:
        status = main() or 0
    except Failure as error:
        print(f"FAIL: {error}")
        if report:
            report()
    except Exception as error:
        print(f"FAIL: {error!r}")
        raise
    finally:
        stop_all(gentle)
        if status != 0 and log and os.path.exists(log):
            print("--- output of kavio:")
            print(open(log, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(status)
