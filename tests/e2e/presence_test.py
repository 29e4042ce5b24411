#!/usr/bin/env python3
"""The ways back to a hidden window, as a user meets them under openbox with trayer as the
notification area: the tray icon is embedded (and again after the tray restarts), the title-bar
button hides the window and a hotkey from the settings brings it back, the icon's double click
toggles it and its right button opens the menu, a combination another client holds is reported
while the other hotkeys work, a second start shows the hidden window, and without a
notification area the window keeps a task-bar button without a box (and a tray started later
gets the icon, the button then going).
Then the Wayland path: the shortcut portal (a stand-in on a private session bus) gets the
combinations, and its Activated signal runs the command.

    presence_test.py KAVIO KAVIOCTL KEY_GRABBER PORTAL_STAND_IN SOURCE_DIR  (under an X server)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_support import fail, free_port, run, run_test, start, wait_for
import e2e_support


def key(*keys):
    e2e_support.key(*keys, clear_modifiers=False)


KAVIO, KAVIOCTL, KEY_GRABBER, PORTAL, SOURCE = sys.argv[1:6]
WORK = tempfile.mkdtemp(prefix="kavio-presence-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")


PORT = free_port()


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def write_settings(hotkeys):
    text = f"[KavioAPI]\r\nPortNumber={PORT}\r\n[Hotkeys]\r\n"
    text += "".join(f"{name}={combination}\r\n" for name, combination in hotkeys.items())
    with open(os.path.join(PERSONAL, "Kavio.ini"), "wb") as f:
        f.write(text.encode("cp932"))


def ctl(*args):
    result = subprocess.run([KAVIOCTL, "--port", str(PORT), *args], capture_output=True, timeout=10)
    return result.stdout.decode("cp932").rstrip("\r\n")


def kavio_env(extra=None):
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
           "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    env.update(extra or {})
    return env


def start_kavio(extra=None, wait=True):
    log = open(LOG, "ab")
    process = start([os.path.join(APP, "kavio")], env=kavio_env(extra), stdout=log, stderr=log)
    if wait:
        wait_for("the API did not answer", lambda: process.poll() is None and ctl("Noop") == "Successed", 15)
    return process


def windows_of(pid, name=None):
    """The viewable windows of the process, optionally only those with that name."""
    found = []
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        if "IsViewable" not in run("xwininfo", "-id", w, check=False):
            continue
        if name is None or run("xdotool", "getwindowname", w, check=False).strip() == name:
            found.append(w)
    return found


def main_window(pid):
    """The main window, viewable or not: the window named Kavio that the window manager frames."""
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        if run("xdotool", "getwindowname", w, check=False).strip() != "Kavio":
            continue
        info = run("xwininfo", "-id", w, check=False)
        if "Override Redirect State: no" in info and not in_tray(w):
            size = re.search(r"Width: (\d+)", info)
            if size and int(size.group(1)) > 100:
                return w
    return None


def viewable(window):
    return "IsViewable" in run("xwininfo", "-id", window, check=False)


def geometry(window):
    values = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", window).split())
    return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}


def in_tray(window):
    """Whether the window lies inside trayer's panel (through the socket trayer embeds it in)."""
    for _ in range(8):
        info = run("xwininfo", "-id", window, "-tree", check=False)
        match = re.search(r"Parent window id: (0x[0-9a-f]+)(.*)", info)
        if not match or match.group(1) == "0x0":
            return False
        if match.group(2).strip().startswith('"panel"'):
            return True
        window = match.group(1)
    return False


def tray_icon(pid):
    """Kavio's window embedded in trayer's panel, or None."""
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        if in_tray(w):
            return w
    return None


def close_box(box):
    run("xdotool", "windowactivate", "--sync", box, check=False)
    key("Return")
    wait_for("the box did not close", lambda: not viewable(box))


def start_window_manager():
    # openbox without its own key bindings, which would take keys from every program.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = re.sub(r"<keybind .*?</keybind>", "", f.read(), flags=re.S)
    rc = os.path.join(WORK, "rc.xml")
    with open(rc, "w") as f:
        f.write(config)
    start(["openbox", "--sm-disable", "--config-file", rc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox did not start", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False))


def start_tray():
    tray = start(["trayer", "--SetDockType", "true", "--edge", "bottom", "--align", "right",
                  "--widthtype", "request", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("trayer did not start", lambda: "_NET_SYSTEM_TRAY" in run("xwininfo", "-root", "-tree", check=False)
             or run("xdotool", "search", "--class", "trayer", check=False).strip(), 5)
    time.sleep(0.5)
    return tray


def has_command(name):
    """Whether the window's source defines the command (two come with another change)."""
    pattern = f'AddAction(QStringLiteral("{name}")'
    return any(pattern in open(path, encoding="utf-8").read()
               for path in glob.glob(os.path.join(SOURCE, "src", "app", "*.cpp")))


def x11_desktop():
    tray = start_tray()
    grabber = start([KEY_GRABBER, "0x67", "12"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)  # Ctrl+Alt+G
    if grabber.stdout.readline().strip() != b"grabbed":
        fail("the key grabber could not hold Ctrl+Alt+G")
    write_settings({"DoWindowShowHide": "Ctrl+Alt+K", "DoMakeNewPage": "Ctrl+Alt+G",
                    "DoPasteNewLine": "Ctrl+Alt+P", "DoCameWindow": "Ctrl+Alt+C"})
    kavio = start_kavio()
    window = wait_for("no main window", lambda: main_window(kavio.pid))
    wait_for("the main window is not shown", lambda: viewable(window))

    # The combination the other client holds is reported, naming it; the start goes on.
    box = wait_for("no box reported the held combination", lambda: windows_of(kavio.pid, "エラー"))[0]
    close_box(box)

    # The icon sits in the notification area.
    icon = wait_for("the tray icon was not embedded in trayer", lambda: tray_icon(kavio.pid))

    # The title bar's hide button hides the window; the hotkey from the settings brings it back
    # with the focus.
    g = geometry(window)
    run("xdotool", "mousemove", str(g["X"] + g["WIDTH"] - 63), str(g["Y"] + 9), "click", "1")
    wait_for("the hide button did not hide the window", lambda: not viewable(window))
    key("ctrl+alt+k")
    wait_for("Ctrl+Alt+K did not bring the window back", lambda: viewable(window))
    wait_for("the window came back without the focus",
             lambda: run("xdotool", "getactivewindow", check=False).strip() == window)
    state = run("xprop", "-id", window, "_NET_WM_STATE")
    if "_NET_WM_STATE_SKIP_TASKBAR" not in state:
        fail(f"the window without a task-bar button is not kept out of task bars: {state}")

    # Another hotkey still works: the clipboard on a new line of the page.
    subprocess.run(["xclip", "-selection", "clipboard"], input=b"from the clipboard", check=True)
    time.sleep(0.3)
    key("ctrl+alt+p")
    wait_for("Ctrl+Alt+P did not paste on a new line", lambda: ctl("GetText").endswith("from the clipboard"))

    if has_command("CameWindow"):
        run("xdotool", "mousemove", "900", "700")
        key("ctrl+alt+c")

        def centred():
            g = geometry(window)
            return abs(g["X"] + g["WIDTH"] // 2 - 900) <= 2 and abs(g["Y"] + g["HEIGHT"] // 2 - 700) <= 2
        wait_for("Ctrl+Alt+C did not bring the window to the mouse", centred)

    # The icon's double click hides the window and brings it back; its right button opens the
    # window's menu.
    run("xdotool", "mousemove", "--window", icon, "11", "11")
    run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    wait_for("a double click on the icon did not hide the window", lambda: not viewable(window))
    run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    wait_for("a double click on the icon did not show the window", lambda: viewable(window))
    before = set(windows_of(kavio.pid))
    run("xdotool", "click", "3")
    menu = wait_for("the icon's right button opened no menu", lambda: set(windows_of(kavio.pid)) - before)
    key("Escape")
    wait_for("the menu did not close", lambda: not any(viewable(w) for w in menu))

    # A second start shows the hidden window, says that Kavio runs, and ends.
    key("ctrl+alt+k")
    wait_for("Ctrl+Alt+K did not hide the window", lambda: not viewable(window))
    second = start_kavio(wait=False)
    wait_for("a second start did not show the hidden window", lambda: viewable(window))
    info = wait_for("the second start showed no message", lambda: windows_of(second.pid, "情報"), 10)[0]
    close_box(info)
    second.wait(timeout=10)

    # The tray restarts: the icon comes back.
    stop(tray)
    wait_for("the icon stayed after the tray ended", lambda: not tray_icon(kavio.pid))
    tray = start_tray()
    wait_for("the icon did not come back to the restarted tray", lambda: tray_icon(kavio.pid), 10)

    stop(kavio)
    if kavio.returncode != 0:
        fail(f"kavio ended with status {kavio.returncode}")
    grabber.stdin.close()
    grabber.wait(timeout=5)
    stop(tray)


def no_notification_area():
    write_settings({"DoWindowShowHide": "Ctrl+Alt+K"})
    kavio = start_kavio()
    window = wait_for("no main window", lambda: main_window(kavio.pid))
    # Nothing but the window: the missing notification area is no reason for a box.
    time.sleep(1.0)
    if windows_of(kavio.pid) != [window]:
        fail("without a notification area the start opened another window")
    if "_NET_WM_STATE_SKIP_TASKBAR" in run("xprop", "-id", window, "_NET_WM_STATE", check=False):
        fail("without a notification area the window has no task-bar button")
    g = geometry(window)
    run("xdotool", "mousemove", str(g["X"] + g["WIDTH"] - 63), str(g["Y"] + 9), "click", "1")
    wait_for("the hide button did not minimise the window", lambda: not viewable(window))
    key("ctrl+alt+k")
    wait_for("Ctrl+Alt+K did not restore the window", lambda: viewable(window))
    # A notification area that appears later (a panel started after Kavio) gets the icon.
    tray = start_tray()
    wait_for("the icon did not go to a tray that started later", lambda: tray_icon(kavio.pid), 10)
    # The task-bar button stood in for the tray only: it goes as the tray comes.
    wait_for("the window kept its task-bar button after a tray appeared",
             lambda: "_NET_WM_STATE_SKIP_TASKBAR" in run("xprop", "-id", window, "_NET_WM_STATE", check=False), 10)
    stop(kavio)
    stop(tray)


def portal_session():
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
    address = bus.stdout.readline().decode().strip()
    portal = start([PORTAL], env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address),
                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    if portal.stdout.readline().strip() != b"ready":
        fail("the stand-in portal did not start")
    write_settings({"DoWindowShowHide": "Ctrl+Alt+K"})
    kavio = start_kavio({"DBUS_SESSION_BUS_ADDRESS": address, "XDG_SESSION_TYPE": "wayland"})
    window = wait_for("no main window", lambda: main_window(kavio.pid))
    calls = [portal.stdout.readline().decode().strip() for _ in range(2)]
    if calls[0] != "CreateSession":
        fail(f"the first call to the portal was {calls[0]!r}")
    bind = calls[1].split(" ")
    if bind[0] != "BindShortcuts" or "DoWindowShowHide=CTRL+ALT+k|ウィンドウ表示/非表示" not in bind[3:]:
        fail(f"the portal was not asked for Ctrl+Alt+K: {calls[1]!r}")
    if bind[2] != "x11:" + format(int(window), "x"):
        fail(f"the portal's dialog would not belong to the window: {bind[2]!r}")
    # On a Wayland session no key grab stands in for the portal.
    key("ctrl+alt+k")
    time.sleep(0.5)
    if not viewable(window):
        fail("Ctrl+Alt+K was grabbed on a Wayland session")
    portal.stdin.write(b"activate DoWindowShowHide\n")
    portal.stdin.flush()
    wait_for("the portal's Activated did not hide the window", lambda: not viewable(window))
    portal.stdin.write(b"activate DoWindowShowHide\n")
    portal.stdin.flush()
    wait_for("the portal's Activated did not show the window", lambda: viewable(window))
    stop(kavio)
    portal.stdin.close()
    stop(portal)
    stop(bus)


def main():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    start_window_manager()
    for name, step in (("x11", x11_desktop), ("no tray", no_notification_area), ("portal", portal_session)):
        began = time.time()
        step()
        print(f"{name}: ok ({time.time() - began:.1f} s)", file=sys.stderr, flush=True)
    print("ok: tray, hotkeys, second start, no tray, portal")
    return 0


if __name__ == "__main__":
    run_test(main, WORK, log=LOG)
