#!/usr/bin/env python3
"""The settings dialogs as a user reaches them, under openbox with real keys: Alt+P from the
memo pad opens the preferences beside the window, a scheme picked with the keyboard and OK
reaches the settings file and the title strip's colours; Ctrl+Alt+P opens the editor settings,
and Esc leaves both; the search of all pages opens beside the window as well.

    preferences_test.py KAVIO KAVIOCTL      (under an X server, e.g. from xvfb-run)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_support import Failure, fail, free_port, key, run, run_test, start, write
import e2e_support


def wait_for(what, predicate, timeout=6.0):
    return e2e_support.wait_for(what, predicate, timeout)


KAVIO, KAVIOCTL = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="kavio-prefs-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
# A point of the title strip between the page square and the title text.
TITLE_X, TITLE_Y = 4, 16


PORT = free_port()


def ctl(*args):
    result = subprocess.run([KAVIOCTL, "--port", str(PORT), *args], capture_output=True, timeout=10)
    return result.stdout.decode("cp932").rstrip("\r\n")


def window_named(pid, name):
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        if "IsViewable" in run("xwininfo", "-id", w, check=False) and \
                run("xdotool", "getwindowname", w, check=False).strip() == name:
            return w
    return None


def active_name():
    return run("xdotool", "getactivewindow", "getwindowname", check=False).strip()


def pixel(window, x, y):
    out = run("import", "-window", window, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
    return re.search(r"#[0-9A-Fa-f]{6}", out).group(0).upper()


def wait_for_pixel(what, window, colour):
    """Waits until the title strip shows `colour`; the failure names what it showed."""
    seen = []
    def check():
        seen.append(pixel(window, TITLE_X, TITLE_Y))
        return seen[-1] == colour
    try:
        wait_for(what, check)
    except Failure:
        fail(f"{what}: the title strip shows {seen[-1] if seen else 'nothing'}")


def geometry(window):
    """The window's frame on the screen: x, y, width, height."""
    info = run("xwininfo", "-id", window, check=False)
    x, y, w, h = (int(re.search(rf"{k}:\s+(-?\d+)", info).group(1))
                  for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)", run("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False))
    left, right, top, bottom = (int(v) for v in extents.groups()) if extents else (0, 0, 0, 0)
    return (x - left, y - top, w + left + right, h + top + bottom)


def covered(window, other):
    """The share of `window`'s area that `other` covers."""
    w = min(window[0] + window[2], other[0] + other[2]) - max(window[0], other[0])
    h = min(window[1] + window[3], other[1] + other[3]) - max(window[1], other[1])
    return max(0, w) * max(0, h) / (window[2] * window[3])


def inside(a, area):
    return area[0] <= a[0] and area[1] <= a[1] and a[0] + a[2] <= area[0] + area[2] and a[1] + a[3] <= area[1] + area[3]


def settings():
    with open(os.path.join(PERSONAL, "Kavio.ini"), "rb") as f:
        return f.read().decode("cp932")


def main():
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    # One colour for the whole title strip, so that any pixel of it tells the scheme.
    for name, colour in (("Green", "$00008000"), ("Purple", "$00800080")):
        write(os.path.join(APP, "scheme", name.lower() + ".ini"),
              f"[Data]\nName={name}\n[FormColor]\nTBarStartColor={colour}\nBaseColor={colour}\n"
              f"TBarFinishColor={colour}\n")
    write(os.path.join(PERSONAL, "Kavio.ini"),
          f"[Window]\nScheme=green.ini\n[KavioAPI]\nAcceptAPI=1\nPortNumber={PORT}\n")

    with open("/etc/xdg/openbox/rc.xml") as f:
        rc = re.sub(r"<keybind .*?</keybind>", "", f.read(), flags=re.S)
    with open(os.path.join(WORK, "rc.xml"), "w") as f:
        f.write(rc)
    start(["openbox", "--sm-disable", "--config-file", os.path.join(WORK, "rc.xml")],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False))
    # A tray, so that the window has no task-bar button (a tool window), as on most desktops.
    start(["trayer", "--SetDockType", "true", "--edge", "bottom", "--align", "right", "--widthtype",
           "request", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the tray", lambda: "_NET_SYSTEM_TRAY" in run("xprop", "-root", check=False) or
             run("xdotool", "search", "--class", "trayer", check=False).strip())

    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
           "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    log = open(os.path.join(WORK, "kavio.log"), "ab")
    kavio = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=log)
    wait_for("the API", lambda: ctl("Noop") == "Successed", timeout=15)
    main_window = wait_for("the main window", lambda: window_named(kavio.pid, "Kavio"))
    run("xdotool", "windowactivate", "--sync", main_window, check=False)
    time.sleep(0.3)
    # The title strip, right of the page square and left of the buttons.
    wait_for_pixel("the green title strip", main_window, "#008000")

    # Alt+P from the memo pad: the preferences open and the pad gets no "p".
    before = ctl("GetText")
    key("alt+p")
    dialog = wait_for("the preferences dialog", lambda: window_named(kavio.pid, "設定"))
    wait_for("the dialog's focus", lambda: active_name() == "設定")
    if ctl("GetText") != before:
        fail("Alt+P typed into the memo pad")
    # The dialog opens beside the window, so that its preview shows, and wholly on the screen;
    # a screen too narrow for both lets it over the window's edge, never over the window.
    time.sleep(0.5)
    beside = geometry(dialog)
    window = geometry(main_window)
    if covered(window, beside) > 0.1 or not inside(beside, (0, 0, 1280, 1024)):
        fail(f"the preferences dialog at {beside} covers the window at {window} or leaves the screen")
    # The appearance tab, its scheme list, then Purple by its first letter; OK is the default.
    key("alt+w")
    time.sleep(0.2)
    key("alt+s")
    time.sleep(0.2)
    key("P")
    wait_for_pixel("the preview on the window", main_window, "#800080")
    key("Return")
    wait_for("the dialog to close", lambda: not window_named(kavio.pid, "設定"))
    wait_for("Scheme=purple.ini in the settings file", lambda: "Scheme=purple.ini\r\n" in settings())
    if pixel(main_window, TITLE_X, TITLE_Y) != "#800080":
        fail("the title strip lost the chosen scheme after OK")

    # Closed, the dialog gives the keys back to the window (no click needed).
    wait_for("the keys back on the window after OK", lambda: active_name() == "Kavio")

    # Ctrl+Alt+P: the editor settings; Esc leaves them with nothing written.
    written = settings()
    key("ctrl+alt+p")
    wait_for("the editor settings dialog", lambda: window_named(kavio.pid, "エディタの設定"))
    wait_for("the editor dialog's focus", lambda: active_name() == "エディタの設定")
    key("Escape")
    wait_for("the editor dialog to close", lambda: not window_named(kavio.pid, "エディタの設定"))
    if settings() != written:
        fail("Esc in the editor settings wrote the settings file")

    # Alt+P again and Esc: the preview of another scheme is undone.
    wait_for("the keys back on the window after Esc", lambda: active_name() == "Kavio")
    key("alt+p")
    wait_for("the preferences dialog again", lambda: active_name() == "設定")
    key("alt+w")
    time.sleep(0.2)
    key("alt+s")
    time.sleep(0.2)
    key("G")
    wait_for_pixel("the green preview", main_window, "#008000")
    key("Escape")
    wait_for("the dialog to close", lambda: not window_named(kavio.pid, "設定"))
    wait_for_pixel("the purple scheme back", main_window, "#800080")

    # The search of all pages opens beside the window too: the page of a hit stays in view.
    wait_for("the keys back on the window", lambda: active_name() == "Kavio")
    key("ctrl+shift+f")
    search = wait_for("the library search", lambda: window_named(kavio.pid, "すべてのページから検索"))
    time.sleep(0.5)
    if covered(geometry(main_window), geometry(search)) > 0.1 or not inside(geometry(search), (0, 0, 1280, 1024)):
        fail(f"the library search at {geometry(search)} covers the window at {geometry(main_window)}")
    key("Escape")
    wait_for("the library search to close", lambda: not window_named(kavio.pid, "すべてのページから検索"))
    print("ok: Alt+P and Ctrl+Alt+P open the dialogs beside the window; the scheme reaches the file "
          "and the window; the library search opens beside it too")


if __name__ == "__main__":
    run_test(main, WORK, log=os.path.join(WORK, "kavio.log"), gentle=True)
