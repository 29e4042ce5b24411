#!/usr/bin/env python3
"""Kavio within reach on desktops unlike the usual one, as a user meets it under openbox (which
keeps only its Alt+F4 binding here):

- without a notification area: no box at start, the window takes the keys at once and text
  typed right away reaches the page; the only window is the main one, with a task-bar button;
- the window commands of the command line against a Kavio that does not run yet (started,
  left running) and one that runs: --show, --hide, --toggle, --new-page TEXT and -, the
  clipboard commands, a text the page's code page cannot hold (refused, no page made);
- a StatusNotifierItem host on a private session bus: its Activate shows and hides the window,
  and the icon's menu has the show/hide item;
- the keys back in the window (no task-bar button, a tray present): every box, question, file
  chooser, the library search, the help and the dialogs, opened with their keys and closed
  with a key, then typing reaches the page; Alt+F4 through the window manager asks before
  quitting.

    reach_test.py KAVIO KAVIOCTL        (under an X server, e.g. from xvfb-run)
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_support import fail, free_port, read, run, run_test, start, wait_for
import e2e_support


KAVIO, KAVIOCTL = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="kavio-reach-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")
PORT = free_port()
DBUS = {}  # the private session bus of the StatusNotifierItem host, once it runs


def key(*keys):
    e2e_support.key(*keys, clear_modifiers=False)


def type_text(text):
    run("xdotool", "type", "--delay", "15", text)


def env(extra=None):
    values = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
              "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
              "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        values["XAUTHORITY"] = os.environ["XAUTHORITY"]
    values.update(DBUS)
    values.update(extra or {})
    return values


def write_settings(window=""):
    os.makedirs(PERSONAL, exist_ok=True)
    text = f"[KavioAPI]\r\nPortNumber={PORT}\r\n[Window]\r\nShowTaskBar=0\r\nAppCloseQuery=1\r\n{window}"
    with open(os.path.join(PERSONAL, "Kavio.ini"), "wb") as f:
        f.write(text.replace("\n", "\r\n").replace("\r\r", "\r").encode("cp932"))


def ctl(*args):
    result = subprocess.run([KAVIOCTL, "--port", str(PORT), *args], capture_output=True, timeout=10)
    return result.stdout.decode("utf-8", errors="replace").rstrip("\r\n")


def page_text():
    return ctl("GetText").replace("\r\n", "\n").replace("\r", "\n")


def start_kavio():
    log = open(LOG, "ab")
    return start([os.path.join(APP, "kavio")], env=env(), stdout=log, stderr=log)


def command(*args, stdin=None):
    """kavio with a window command, as a desktop's shortcut runs it."""
    result = subprocess.run([os.path.join(APP, "kavio"), *args], env=env(), input=stdin,
                            capture_output=True, timeout=40)
    return result.returncode, result.stderr.decode("utf-8", errors="replace")


def kavio_pids():
    """The Kavio processes of this test (other tests may run theirs at the same time)."""
    return [int(p) for p in run("pgrep", "-f", "^" + re.escape(os.path.join(APP, "kavio")), check=False).split()]


def windows_of(pid):
    """The viewable windows of the process that the window manager manages (no menus, tips)."""
    found = []
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        info = run("xwininfo", "-id", w, check=False)
        if "IsViewable" in info and "Override Redirect State: no" in info:
            found.append(w)
    return found


def main_window(pid):
    for w in run("xdotool", "search", "--pid", str(pid), "--name", "^Kavio$", check=False).split():
        info = run("xwininfo", "-id", w, check=False)
        size = re.search(r"Width: (\d+)", info)
        if "Override Redirect State: no" in info and size and int(size.group(1)) > 100:
            return w
    return None


def viewable(window):
    return "IsViewable" in run("xwininfo", "-id", window, check=False)


def active():
    return run("xdotool", "getactivewindow", check=False).strip()


def page_files():
    return sorted(name for name in os.listdir(PERSONAL) if name.endswith(".memo"))


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)


def stop_pid(pid):
    os.kill(pid, signal.SIGTERM)
    wait_for("kavio did not end", lambda: pid not in kavio_pids(), 10)


def start_window_manager():
    # openbox keeps only Alt+F4 (close the window), so that no other binding takes keys.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = f.read()
    config = re.sub(r"<keybind .*?</keybind>",
                    lambda m: m.group(0) if 'key="A-F4"' in m.group(0) else "", config, flags=re.S)
    rc = os.path.join(WORK, "rc.xml")
    with open(rc, "w") as f:
        f.write(config)
    start(["openbox", "--sm-disable", "--config-file", rc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox did not start", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False))


def start_tray():
    tray = start(["trayer", "--SetDockType", "true", "--edge", "bottom", "--align", "right",
                  "--widthtype", "request", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("trayer did not start", lambda: run("xdotool", "search", "--class", "trayer", check=False).strip())
    time.sleep(0.5)
    return tray


def no_notification_area():
    """No tray: the window comes without a box, takes the keys, and what is typed at once is
    in the page file."""
    write_settings()
    kavio = start_kavio()
    window = wait_for("no main window", lambda: main_window(kavio.pid), 15)
    wait_for("the main window is not shown", lambda: viewable(window), 10)
    type_text("typed at once")
    wait_for("what was typed at once did not reach the page",
             lambda: any("typed at once" in read(os.path.join(PERSONAL, name), errors="replace")
                         for name in page_files()), 10)
    if active() != window:
        fail("the window did not take the keys at start")
    # Notices wait for the first frame; by now any would be up.
    time.sleep(1.0)
    shown = windows_of(kavio.pid)
    if shown != [window]:
        names = [run("xdotool", "getwindowname", w, check=False).strip() for w in shown]
        fail(f"without a notification area the start showed other windows: {names}")
    if "_NET_WM_STATE_SKIP_TASKBAR" in run("xprop", "-id", window, "_NET_WM_STATE", check=False):
        fail("without a notification area the window has no task-bar button")
    stop(kavio)


def window_commands():
    """Each window command against a Kavio that is not running and against one that runs."""
    write_settings()
    # Not running: the command starts Kavio, which makes the page and goes on running.
    status, said = command("--new-page", "From the command line\nsecond line")
    if status != 0:
        fail(f"--new-page without a running Kavio ended with {status}: {said}")
    pids = kavio_pids()
    if len(pids) != 1:
        fail(f"--new-page left {len(pids)} Kavio running")
    wait_for("the started Kavio does not answer", lambda: ctl("Noop") == "Successed", 10)
    if page_text() != "From the command line\nsecond line":
        fail(f"the new page holds {page_text()!r}")
    window = wait_for("no main window", lambda: main_window(pids[0]))

    for args, check, what in (
            (["--hide"], lambda: not viewable(window), "--hide did not hide the window"),
            (["--show"], lambda: viewable(window) and active() == window, "--show did not show the window with the keys"),
            (["--toggle"], lambda: not viewable(window), "--toggle did not hide the shown window"),
            (["--toggle"], lambda: viewable(window) and active() == window, "--toggle did not show the hidden window"),
            (["--come-to-mouse"], lambda: viewable(window), "--come-to-mouse failed"),
            (["--mouse-to-window"], lambda: viewable(window), "--mouse-to-window failed")):
        status, said = command(*args)
        if status != 0:
            fail(f"{args[0]} ended with {status}: {said}")
        wait_for(what, check)

    status, said = command("--new-page", "-", stdin="piped in\nfrom a program\n".encode())
    if status != 0 or page_text().rstrip("\n") != "piped in\nfrom a program":
        fail(f"--new-page - ended with {status} ({said}), the page holds {page_text()!r}")
    subprocess.run(["xclip", "-selection", "clipboard"], input=b"clipped", check=True, env=env())
    time.sleep(0.3)
    status, said = command("--paste-new-line")
    if status != 0 or "\nclipped" not in page_text():
        fail(f"--paste-new-line ended with {status} ({said}), the page holds {page_text()!r}")
    before = page_files()
    status, said = command("--new-page", "café € 한 😀")
    if status != 1 or "é" not in said or "😀" not in said:
        fail(f"a text Shift_JIS cannot hold ended with {status}: {said!r}")
    if page_files() != before:
        fail("a refused text still made a page")
    status, said = command("--new-page")
    if status != 64:
        fail(f"--new-page without a text ended with {status}")
    stop_pid(pids[0])

    # Not running, hidden: Kavio starts without showing its window; --toggle then shows it.
    status, said = command("--hide")
    if status != 0:
        fail(f"--hide without a running Kavio ended with {status}: {said}")
    pid = wait_for("--hide started no Kavio", lambda: kavio_pids())[0]
    window = wait_for("no main window", lambda: main_window(pid), 10)
    time.sleep(0.5)
    if viewable(window):
        fail("--hide without a running Kavio showed the window")
    status, said = command("--toggle")
    if status != 0:
        fail(f"--toggle ended with {status}: {said}")
    wait_for("--toggle did not show the window started hidden", lambda: viewable(window) and active() == window)
    stop_pid(pid)
    # Not running: every other command starts Kavio shown (--toggle too) and then does its work.
    subprocess.run(["xclip", "-selection", "clipboard"], input=b"from the clipboard", check=True, env=env())
    time.sleep(0.3)
    for args, stdin, text in ((["--toggle"], None, None), (["--show"], None, None),
                              (["--come-to-mouse"], None, None), (["--mouse-to-window"], None, None),
                              (["--new-page-from-clipboard"], None, "from the clipboard"),
                              (["--paste-new-line"], None, "\nfrom the clipboard"),
                              (["--new-page", "-"], b"from standard input", "from standard input")):
        status, said = command(*args, stdin=stdin)
        if status != 0:
            fail(f"{args[0]} without a running Kavio ended with {status}: {said}")
        pids = kavio_pids()
        if len(pids) != 1:
            fail(f"{args[0]} without a running Kavio left {len(pids)} running")
        window = wait_for("no main window", lambda: main_window(pids[0]), 10)
        wait_for(f"{args[0]} without a running Kavio did not show the window", lambda: viewable(window))
        if text is not None:
            wait_for("the started Kavio does not answer", lambda: ctl("Noop") == "Successed", 10)
            if text not in page_text():
                fail(f"{args[0]} without a running Kavio: the page holds {page_text()!r}")
        stop_pid(pids[0])


def status_notifier_host():
    """A StatusNotifierItem host: Activate (a click on the icon) hides and shows the window, and
    the icon's menu has the item that does the same."""
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
    DBUS["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
    start(["status-notifier-watcher"], env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def gdbus(*args):
        return subprocess.run(["gdbus", "call", "--session", *args], env=env(), capture_output=True,
                              text=True, timeout=10).stdout

    watcher = ["--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher"]
    wait_for("the StatusNotifierWatcher did not start",
             lambda: "org.kde.StatusNotifierWatcher" in gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/",
                                                                "--method", "org.freedesktop.DBus.ListNames"))
    start(["gtk-sni-tray-standalone", "--bottom", "--end", "-s", "24"], env=env(),
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the tray registered no host",
             lambda: "true" in gdbus(*watcher, "--method", "org.freedesktop.DBus.Properties.Get",
                                     "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), 10)
    write_settings()
    kavio = start_kavio()
    window = wait_for("no main window", lambda: main_window(kavio.pid), 15)
    wait_for("the main window is not shown", lambda: viewable(window), 10)
    items = wait_for("Kavio registered no StatusNotifierItem",
                     lambda: re.findall(r"'([^']+)'", gdbus(*watcher, "--method", "org.freedesktop.DBus.Properties.Get",
                                                           "org.kde.StatusNotifierWatcher",
                                                           "RegisteredStatusNotifierItems")), 10)
    service, _, path = items[0].partition("/")
    item = ["--dest", service, "--object-path", "/" + path if path else "/StatusNotifierItem"]
    # The window has no task-bar button: the icon sits in a notification area.
    wait_for("with a StatusNotifierItem host the window still has a task-bar button",
             lambda: "_NET_WM_STATE_SKIP_TASKBAR" in run("xprop", "-id", window, "_NET_WM_STATE", check=False))

    menu_path = re.search(r"objectpath '([^']+)'", gdbus(*item, "--method", "org.freedesktop.DBus.Properties.Get",
                                                         "org.kde.StatusNotifierItem", "Menu")).group(1)

    def menu_has(label):
        layout = gdbus("--dest", service, "--object-path", menu_path, "--method",
                       "com.canonical.dbusmenu.GetLayout", "0", "1", "[]")
        return label in layout.encode().decode("unicode_escape").encode("latin-1").decode("utf-8", errors="replace") \
            or label in layout
    wait_for("the icon's menu has no item that hides the window", lambda: menu_has("ウィンドウを隠す"))

    gdbus(*item, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
    wait_for("a click (Activate) on the icon did not hide the window", lambda: not viewable(window))
    wait_for("the icon's menu has no item that shows the window", lambda: menu_has("ウィンドウを表示"))
    gdbus(*item, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
    wait_for("a click (Activate) on the icon did not show the window with the keys",
             lambda: viewable(window) and active() == window)
    stop(kavio)
    DBUS.clear()


def keys_come_back():
    """No task-bar button (a tray holds the icon): after each window Kavio opens and a key
    closes, the keys are back in the main window."""
    tray = start_tray()
    write_settings()
    fifo = os.path.join(WORK, "not-a-file")
    os.mkfifo(fifo)
    kavio = start_kavio()
    window = wait_for("no main window", lambda: main_window(kavio.pid), 15)
    wait_for("the API did not answer", lambda: ctl("Noop") == "Successed", 10)
    wait_for("the window did not take the keys at start", lambda: active() == window)
    for text in ("page two", "page three"):
        status, said = command("--new-page", text)
        if status != 0:
            fail(f"--new-page ended with {status}: {said}")
    key("F10")

    def opens(what, keys):
        before = set(windows_of(kavio.pid))
        for n, group in enumerate(keys):
            if n:
                time.sleep(0.4)
            key(group)
        return wait_for(f"{what} did not open", lambda: set(windows_of(kavio.pid)) - before, 5)

    rows = (
        ("the delete question, answered No", ["ctrl+Delete"], ["Escape"]),
        ("the delete question, answered Yes", ["ctrl+Delete"], ["Return"]),
        ("the title dialog", ["F2"], ["Escape"]),
        ("the open-file dialog from the main menu", ["F11", "o"], ["Escape"]),
        ("the error box of a file that cannot be imported", ["F11", "o"], None),
        ("the library search", ["ctrl+shift+f"], ["Escape"]),
        ("the help", ["F1"], ["Escape"]),
        ("the preferences", ["alt+p"], ["Escape"]),
        ("the editor settings", ["ctrl+alt+p"], ["Escape"]),
        ("the exit question from Alt+F4, answered No", ["alt+F4"], ["Escape"]),
    )
    for n, (what, open_keys, close_keys) in enumerate(rows):
        opened = opens(what, open_keys)
        time.sleep(0.3)
        if close_keys is None:
            # The file chooser takes the path; the import fails in an error box.
            type_text(fifo)
            key("Return")
            wait_for("the file dialog did not close", lambda: not any(viewable(w) for w in opened))
            opened = wait_for("no error box", lambda: set(windows_of(kavio.pid)) - {window}, 5)
            time.sleep(0.2)
            close_keys = ["Return"]
        key(*close_keys)
        wait_for(f"{what} did not close", lambda: not any(viewable(w) for w in opened))
        # Typed at once, as a user goes on typing: no key may fall between the two windows.
        marker = f" back{n}"
        type_text(marker)
        try:
            wait_for("", lambda: marker in page_text(), 5)
        except e2e_support.Failure:
            fail(f"after {what} what was typed did not reach the page (active: "
                 f"{run('xdotool', 'getwindowname', active(), check=False).strip()!r})")
    if kavio.poll() is not None:
        fail("Kavio ended although the exit question was answered No")
    key("alt+F4")
    box = wait_for("Alt+F4 did not ask", lambda: set(windows_of(kavio.pid)) - {window}, 5)
    time.sleep(0.2)
    key("Return")
    kavio.wait(timeout=10)
    if kavio.returncode != 0:
        fail(f"Kavio ended with status {kavio.returncode} after Alt+F4")
    stop(tray)


def main():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    start_window_manager()
    steps = [("no tray", no_notification_area), ("window commands", window_commands),
             ("StatusNotifierItem", status_notifier_host), ("keys back", keys_come_back)]
    for name, step in steps:
        began = time.time()
        step()
        print(f"{name}: ok ({time.time() - began:.1f} s)", file=sys.stderr, flush=True)
    print("ok: " + ", ".join(name for name, _ in steps))
    return 0


if __name__ == "__main__":
    run_test(main, WORK, log=LOG)
