#!/usr/bin/env python3
"""The main window's behaviour as a user meets it under a window manager (openbox) and a
compositor (xcompmgr): rolling up in each shade mode, translucency while another window is
active and never while dragging, staying on top with a dialog above it, the program's own
maximise from its title-bar button, the title-bar buttons, the splitter's band, snapping to the
screen's edges, the caret coming to rest after a pause in input, bounds and shade state over
restarts, and starts minimised or hidden.

    window_behaviour_test.py KAVIO KAVIOCTL        (under an X server, e.g. from xvfb-run)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_support import Failure, fail, free_port, key, read, run, run_test, start, write
import e2e_support


def wait_for(what, predicate, timeout=4.0):
    return e2e_support.wait_for(what, predicate, timeout)


KAVIO, KAVIOCTL = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="kavio-window-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")

STRIP = 18          # the rolled-up window: its title strip
ALPHA = 128         # AlphaValue in the settings
SCREEN = (1280, 1024)


PORT = free_port()


def ctl(*args):
    result = subprocess.run([KAVIOCTL, "--port", str(PORT), *args], capture_output=True, timeout=10)
    return result.stdout.decode("cp932").rstrip("\r\n")


def seed():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    write(os.path.join(PERSONAL, "Kavio.ini"),
          f"[KavioAPI]\nPortNumber={PORT}\n"
          f"[Window]\nShowTaskBar=1\nAlphaValue={ALPHA}\nSaveShadeState=1\nScreenSnap=1\nFormSize=100,100,430,693\n"
          "[Splitter]\nSize=8\nDesign=1\n")


def start_desktop():
    # openbox without its key bindings, which would take keys the program needs.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = re.sub(r"<keybind .*?</keybind>", "", f.read(), flags=re.S)
    rc = os.path.join(WORK, "rc.xml")
    with open(rc, "w") as f:
        f.write(config)
    start(["openbox", "--sm-disable", "--config-file", rc], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    wait_for("openbox did not start",
             lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False), 5)
    start(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)


def windows_of(pid):
    """The viewable, managed windows of the process: (id, name)."""
    found = []
    for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
        info = run("xwininfo", "-id", w, check=False)
        if "IsViewable" in info and "Override Redirect State: yes" not in info:
            found.append((int(w), run("xdotool", "getwindowname", w, check=False).strip()))
    return found


def prop(window, name):
    out = run("xprop", "-id", str(window), name, check=False)
    return "" if "not found" in out or "no such" in out else out


def opacity(window):
    """The window's opacity as the compositor sees it: 0..255."""
    value = re.search(r"= (\d+)", prop(window, "_NET_WM_WINDOW_OPACITY"))
    return 255 if not value else round(int(value.group(1)) * 255 / 0xFFFFFFFF)


def stacking():
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]


def pixel_row(window, y):
    """The colours of one row of the window, as (r, g, b) tuples."""
    out = run("import", "-window", str(window), "-crop", f"10000x1+0+{y}", "-depth", "8", "txt:-")
    row = []
    for line in out.splitlines()[1:]:
        match = re.search(r"\((\d+),(\d+),(\d+)", line)
        if match:
            row.append(tuple(int(v) for v in match.groups()))
    return row


class Kavio:
    def __init__(self):
        env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
               "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
               "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
        if os.environ.get("XAUTHORITY"):
            env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        log = open(LOG, "ab")
        self.process = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=log)
        wait_for("the API did not answer", lambda: self.process.poll() is None and ctl("Noop") == "Successed", 15)
        self.window = wait_for("no main window", lambda: next(
            (w for w, name in windows_of(self.process.pid) if name == "Kavio"), None), 10)
        self.activate()

    def activate(self):
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.2)

    def geometry(self):
        values = dict(line.split("=") for line in
                      run("xdotool", "getwindowgeometry", "--shell", str(self.window)).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def height(self):
        return self.geometry()[3]

    def at(self, x, y):
        """A point of the window on the screen."""
        gx, gy, _, _ = self.geometry()
        return gx + x, gy + y

    def move_mouse(self, x, y):
        run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.15)

    def double_click(self, x, y):
        self.move_mouse(*self.at(x, y))
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(0.3)

    def click(self, x, y):
        self.move_mouse(*self.at(x, y))
        run("xdotool", "click", "1")
        time.sleep(0.3)

    def drag(self, x, y, dx, dy, hold=0.0):
        """Drags from a point of the window by (dx, dy) in small steps, holding at the end."""
        sx, sy = self.at(x, y)
        self.move_mouse(sx, sy)
        run("xdotool", "mousedown", "1")
        for i in range(1, 11):
            run("xdotool", "mousemove", str(sx + dx * i // 10), str(sy + dy * i // 10))
            time.sleep(0.02)
        time.sleep(hold)
        during = (self.height(), opacity(self.window))
        run("xdotool", "mouseup", "1")
        time.sleep(0.6)
        return during

    def shade_mode(self, letter):
        """Chooses a shade mode in the main menu: F11, then the window-shade submenu."""
        self.move_mouse(*self.at(300, 150))
        key("F11")
        wait_for("F11 opened no menu", lambda: len(run("xdotool", "search", "--onlyvisible", "--pid",
                                                        str(self.process.pid), check=False).split()) > 1)
        key("w")
        time.sleep(0.2)
        key(letter)
        time.sleep(0.3)

    def dialogs(self):
        return [(w, name) for w, name in windows_of(self.process.pid) if w != self.window]

    def terminate(self):
        self.process.terminate()
        if self.process.wait(timeout=10) != 0:
            fail("kavio did not end cleanly")


# In the window: a point of the title strip left of the page title, of the page title, of the
# page list, of the memo pad, of the tool panel.
TITLE_STRIP = (25, 11)
PAGE_TITLE = (120, 11)
PAGE_LIST = (40, 100)
MEMO_PAD = (300, 120)
TOOL_PANEL = (575, 80)


def other_window():
    """A small window of another program, made active."""
    process = start(["xmessage", "-name", "other", "-geometry", "+900+700", "another program"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for("xmessage did not show", lambda: run(
        "xdotool", "search", "--onlyvisible", "--classname", "other", check=False).split())[0]
    run("xdotool", "windowactivate", "--sync", window, check=False)
    time.sleep(0.5)
    return process


def shade_by_title(k, open_height):
    k.shade_mode("b")
    k.double_click(*TITLE_STRIP)
    wait_for("a double click on the title strip did not roll up", lambda: k.height() == STRIP)
    k.double_click(*PAGE_TITLE)
    wait_for("a double click on the page title did not unroll", lambda: k.height() == open_height)
    if k.dialogs():
        fail("the page title's double click opened a dialog in the title-strip mode")


def page_title_retitles_otherwise(k, open_height):
    k.shade_mode("d")
    k.double_click(*TITLE_STRIP)
    k.double_click(*PAGE_TITLE)
    wait_for("a double click on the page title opened no title dialog", lambda: k.dialogs())
    if k.height() != open_height or k.geometry()[2] != 593:
        fail(f"a double click on the title changed the window: {k.geometry()}")
    key("Escape")
    wait_for("Escape did not close the title dialog", lambda: not k.dialogs())


def shade_when_mouse_leaves(k, open_height):
    k.shade_mode("m")
    for point in (PAGE_LIST, MEMO_PAD, TOOL_PANEL, PAGE_LIST):
        k.move_mouse(*k.at(*point))
    if k.height() != open_height:
        fail("moving between the window's controls rolled it up")
    x, y, w, h = k.geometry()
    k.move_mouse(x + w + 100, y + h + 100)
    wait_for("leaving the window did not roll it up", lambda: k.height() == STRIP)
    k.move_mouse(*k.at(*TITLE_STRIP))
    wait_for("coming back did not unroll the window", lambda: k.height() == open_height)


def shade_and_translucency_when_inactive(k, open_height):
    k.shade_mode("a")
    other = other_window()
    wait_for("another active window did not roll the window up", lambda: k.height() == STRIP)
    wait_for(f"the inactive window's opacity is {opacity(k.window)}, not {ALPHA}",
             lambda: opacity(k.window) == ALPHA)
    k.click(*TITLE_STRIP)
    wait_for("activating the window did not unroll it", lambda: k.height() == open_height)
    wait_for("the active window is still translucent", lambda: opacity(k.window) == 255)
    # The window manager holds the pointer while it moves the window: no roll-up, opaque.
    before = k.geometry()
    height, alpha = k.drag(*TITLE_STRIP, 60, 40, hold=1.0)
    if (height, alpha) != (open_height, 255):
        fail(f"during a drag the window was {height} high with opacity {alpha}")
    if k.height() != open_height or opacity(k.window) != 255:
        fail("the window rolled up or turned translucent after a drag")
    if k.geometry()[:2] == before[:2]:
        fail("the drag did not move the window")
    other.kill()
    other.wait()
    k.activate()
    k.shade_mode("d")


def top_most_with_a_dialog(k, open_height):
    before = k.geometry()
    key("ctrl+t")
    wait_for("Ctrl+T did not keep the window on top",
             lambda: "_NET_WM_STATE_ABOVE" in prop(k.window, "_NET_WM_STATE"))
    if [w for w, name in windows_of(k.process.pid) if name == "Kavio"] != [k.window]:
        fail("staying on top gave the window a new X window")
    if k.geometry() != before:
        fail(f"staying on top moved the window: {before} -> {k.geometry()}")
    key("F2")
    dialog = wait_for("F2 opened no dialog", lambda: k.dialogs())[0][0]
    if f"# {hex(k.window)}" not in prop(dialog, "WM_TRANSIENT_FOR"):
        fail(f"the dialog is no transient child of the window: {prop(dialog, 'WM_TRANSIENT_FOR')}")
    order = stacking()
    if order.index(dialog) < order.index(k.window):
        fail("the dialog opened below the window that stays on top")
    # Another program active: the window turns translucent, the dialog stays above it.
    other = other_window()
    wait_for("the window did not turn translucent", lambda: opacity(k.window) == ALPHA)
    order = stacking()
    if order.index(dialog) < order.index(k.window):
        fail("the dialog went below the translucent window")
    other.kill()
    other.wait()
    run("xdotool", "windowactivate", "--sync", str(dialog), check=False)
    key("Escape")
    wait_for("Escape did not close the dialog", lambda: not k.dialogs())
    k.activate()
    key("ctrl+t")
    wait_for("Ctrl+T did not let the window go",
             lambda: "_NET_WM_STATE_ABOVE" not in prop(k.window, "_NET_WM_STATE"))
    if k.geometry() != before:
        fail(f"leaving the top moved the window: {before} -> {k.geometry()}")


def maximise_twice(k, open_height):
    before = k.geometry()
    button = (before[2] - (593 - 539) + 7, 2 + 2 + 7)  # the maximise button, 14 pixels square
    k.click(*button)
    wait_for("the maximise button did not fill the screen", lambda: k.geometry() == (0, 0) + SCREEN)
    k.click(SCREEN[0] - (593 - 539) + 7, 11)
    wait_for(f"the second click did not restore {before}: {k.geometry()}", lambda: k.geometry() == before)


def title_bar_buttons(k, open_height):
    book = next(f for f in os.listdir(PERSONAL) if f.endswith(".book"))

    def pages():
        return len(read(os.path.join(PERSONAL, book)).split("[EOH]\r\n", 1)[1].split("\r\n")) - 1

    count = pages()
    width = k.geometry()[2]
    k.click(width - (593 - 470) + 7, 11)
    wait_for("the new-page button made no page", lambda: pages() == count + 1)
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"from the clipboard",
                   check=True, timeout=5)
    time.sleep(0.2)
    k.click(width - (593 - 487) + 7, 11)
    wait_for("the paste-new button made no page of the clipboard",
             lambda: pages() == count + 2 and ctl("GetText") == "from the clipboard")
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"something else",
                   check=True, timeout=5)
    time.sleep(0.2)
    k.click(width - (593 - 503) + 7, 11)
    wait_for("the copy button did not copy the page",
             lambda: run("xclip", "-o", "-selection", "clipboard", check=False) == "from the clipboard")


def splitter_band(k, open_height):
    # The page list's splitter: its band's marks in the orange of the lights, a column that moves
    # left when a click on the band collapses the list, and back with the next click.
    y = open_height // 2

    def band_column():
        # Marks are 2 pixels long every 3: one of three rows crosses one.
        columns = [x for row in (y, y + 1, y + 2) for x, colour in enumerate(pixel_row(k.window, row))
                   if colour in ((155, 103, 6), (255, 128, 64))]
        return min(columns) if columns else None

    at = wait_for("no band on the page list's splitter", band_column)
    k.click(at + 1, y)
    wait_for("a click on the band did not collapse the page list", lambda: (band_column() or at) < at - 40)
    k.click(band_column() + 1, y)
    wait_for("a second click did not give the page list back", lambda: band_column() == at)
    k.move_mouse(5, 1000)


def snap_to_the_edges(k, open_height):
    x, y, _, _ = k.geometry()
    k.drag(*TITLE_STRIP, 7 - x, 6 - y)
    wait_for(f"dragged 7 pixels from the corner the window is at {k.geometry()[:2]}",
             lambda: k.geometry()[:2] == (0, 0))
    k.drag(*TITLE_STRIP, 200, 150)
    wait_for("the window did not follow the drag", lambda: k.geometry()[:2] == (200, 150))


def caret_rests(k, open_height):
    """The caret blinks while the user works, stops after 10 s without input and stays shown,
    and blinks again at the next key: a window left focused must let the machine sleep."""
    x, y, w, h = k.geometry()
    k.click(*MEMO_PAD)
    clicked = time.time()
    left, top, width, height = 125, 22, w - 170, 60  # the pad's first lines

    def caret_pixels():
        """Dark pixels of the pad's first lines: the text and, when it is shown, the caret."""
        raw = subprocess.run(["import", "-window", str(k.window), "-crop", f"{width}x{height}+{left}+{top}",
                              "-depth", "8", "rgb:-"], capture_output=True, check=True, timeout=20).stdout
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i] + raw[i + 1] + raw[i + 2] < 300)

    def samples(seconds):
        values = []
        until = time.time() + seconds
        while time.time() < until:
            values.append(caret_pixels())
            time.sleep(0.15)
        return values

    blinking = samples(2.0)
    if len(set(blinking)) < 2:
        fail(f"the caret does not blink after a click into the page: {blinking}")
    shown = max(blinking)
    if time.time() - clicked < 7:
        if len(set(samples(1.5))) < 2:
            fail("the caret stopped blinking within 7 s of the click")
    # At rest: the same picture, with the caret shown, for a second and a half.
    wait_for("the caret did not come to rest, shown, within 14 s of the click",
             lambda: set(samples(1.5)) == {shown}, timeout=max(1.0, clicked + 14 - time.time()))
    key("End")
    again = samples(2.0)
    if len(set(again)) < 2:
        fail(f"the caret did not blink again after a key: {again}")


ROWS = [
    ("shade by a double click on the title", shade_by_title),
    ("the page title retitles in the other modes", page_title_retitles_otherwise),
    ("shade when the mouse leaves", shade_when_mouse_leaves),
    ("shade and translucency while inactive", shade_and_translucency_when_inactive),
    ("top-most with a dialog", top_most_with_a_dialog),
    ("maximise twice", maximise_twice),
    ("title-bar buttons", title_bar_buttons),
    ("the splitter's band", splitter_band),
    ("snapping to the screen's edges", snap_to_the_edges),
    ("the caret rests", caret_rests),
]


def restarts():
    """Bounds and the rolled-up state over a restart; bounds from an unplugged screen."""
    k = Kavio()
    bounds = k.geometry()
    k.shade_mode("b")
    k.double_click(*TITLE_STRIP)
    wait_for("the window did not roll up", lambda: k.height() == STRIP)
    k.terminate()

    k = Kavio()
    if k.geometry() != bounds[:3] + (STRIP,):
        fail(f"after a restart the rolled-up window is at {k.geometry()}, not {bounds[:3]} {STRIP} high")
    k.double_click(*TITLE_STRIP)
    wait_for(f"after a restart the window unrolled to {k.geometry()}, not {bounds}",
             lambda: k.geometry() == bounds)
    k.terminate()

    ini = os.path.join(PERSONAL, "Kavio.ini")
    write(ini, re.sub(r"FormSize=[^\r\n]*", "FormSize=300,3000,630,3593", read(ini).replace("\r\n", "\n")))
    k = Kavio()
    x, y, w, h = k.geometry()
    if not (0 <= x and x + w <= SCREEN[0] and 0 <= y and y + h <= SCREEN[1]):
        fail(f"bounds from an unplugged screen left the window at {k.geometry()}")
    # Maximised and restored right after a start: back where the start put it.
    maximise_twice(k, None)
    k.terminate()


def hidden_starts():
    """Started minimised with a task-bar button, or hidden without one (with the icon in a
    tray): never out of reach. The hotkeys bring the window to the mouse, still on top, and hide
    and show it where it was."""
    tray = start(["trayer", "--SetDockType", "true", "--edge", "bottom", "--align", "right",
                  "--widthtype", "request", "--height", "24"],
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("trayer did not start", lambda: run("xdotool", "search", "--class", "trayer", check=False).strip(), 5)
    ini = os.path.join(PERSONAL, "Kavio.ini")
    kept = read(ini)
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
           "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]

    def main_window(pid):
        for w in run("xdotool", "search", "--pid", str(pid), check=False).split():
            if run("xdotool", "getwindowname", w, check=False).strip() != "Kavio":
                continue
            width = re.search(r"Width: (\d+)", run("xwininfo", "-id", w, check=False))
            if width and int(width.group(1)) > 100:  # not the tray icon
                return int(w)
        return None

    def viewable(window):
        return window is not None and "IsViewable" in run("xwininfo", "-id", str(window), check=False)

    for task_bar in (1, 0):
        write(ini, f"[KavioAPI]\nPortNumber={PORT}\n"
                   f"[Window]\nShowTaskBar={task_bar}\nShowTaskTray=1\nStartOnMinimize=1\nTopMost=1\n"
                   "FormSize=100,100,430,693\n"
                   "[Hotkeys]\nDoCameWindow=Ctrl+Alt+C\nDoWindowShowHide=Ctrl+Alt+K\n")
        what = "with a task-bar button" if task_bar else "without a task-bar button"
        log = open(LOG, "ab")
        process = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=log)
        wait_for("the API did not answer", lambda: process.poll() is None and ctl("Noop") == "Successed", 15)
        time.sleep(0.5)
        window = main_window(process.pid)
        if task_bar:
            if window is None or "Iconic" not in prop(window, "WM_STATE"):
                fail(f"started {what}, the window is not minimised: {window and prop(window, 'WM_STATE')}")
            if "_NET_WM_STATE_SKIP_TASKBAR" in prop(window, "_NET_WM_STATE"):
                fail(f"started {what}, the minimised window is kept out of the task bar")
        elif viewable(window):
            fail(f"started {what}, the window shows")

        run("xdotool", "mousemove", "700", "500")
        key("ctrl+alt+c")
        window = wait_for(f"started {what}, Ctrl+Alt+C did not show the window",
                          lambda: (lambda w: w if viewable(w) else None)(main_window(process.pid)))
        k = Kavio.__new__(Kavio)
        k.window = window
        wait_for(f"started {what}, the window did not come to the mouse: {k.geometry()}",
                 lambda: (lambda g: (g[0] + g[2] // 2, g[1] + g[3] // 2) == (700, 500))(k.geometry()))
        wait_for(f"started {what}, the window came without the focus",
                 lambda: run("xdotool", "getactivewindow", check=False).strip() == str(window))
        state = prop(window, "_NET_WM_STATE")
        if "_NET_WM_STATE_ABOVE" not in state:
            fail(f"started {what}, the window is not on top: {state}")
        if ("_NET_WM_STATE_SKIP_TASKBAR" in state) == bool(task_bar):
            fail(f"started {what}, the task-bar state is wrong: {state}")
        bounds = k.geometry()
        key("ctrl+alt+k")
        wait_for(f"started {what}, Ctrl+Alt+K did not hide the window", lambda: not viewable(window))
        key("ctrl+alt+k")
        wait_for(f"started {what}, Ctrl+Alt+K did not show the window again", lambda: viewable(window))
        wait_for(f"started {what}, the window came back at {k.geometry()}, not {bounds}",
                 lambda: k.geometry() == bounds)
        process.terminate()
        if process.wait(timeout=10) != 0:
            fail("kavio did not end cleanly")
    tray.terminate()
    tray.wait(timeout=5)
    write(ini, kept.replace("\r\n", "\n"))


def main():
    seed()
    start_desktop()
    k = Kavio()
    open_height = k.height()
    failures = []
    for name, row in ROWS:
        began = time.time()
        print(f"{name} ...", end="", file=sys.stderr, flush=True)
        try:
            k.activate()
            row(k, open_height)
        except Failure as error:
            failures.append(f"{name}: {error}")
            print(f" FAIL: {error}", end="", file=sys.stderr)
            for _ in range(3):
                if not k.dialogs():
                    break
                key("Escape")
                time.sleep(0.2)
        print(f" {time.time() - began:.1f} s", file=sys.stderr, flush=True)
    k.terminate()
    if not failures:
        for name, step in (("restarts", restarts), ("hidden starts", hidden_starts)):
            began = time.time()
            print(f"{name} ...", end="", file=sys.stderr, flush=True)
            try:
                step()
            except Failure as error:
                failures.append(f"{name}: {error}")
                print(f" FAIL: {error}", end="", file=sys.stderr)
            print(f" {time.time() - began:.1f} s", file=sys.stderr, flush=True)
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print(f"ok: {len(ROWS)} rows, the restarts and the hidden starts")
    return 0


if __name__ == "__main__":
    run_test(main, WORK, log=LOG)
