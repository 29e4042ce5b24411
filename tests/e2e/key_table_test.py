#!/usr/bin/env python3
"""Every shortcut of the window's commands, pressed with xdotool under a window manager, from
each place the keyboard focus can be: the memo pad, the page list, the book list and the clip
list. Each row of the table presses one key and checks what it did to the files, through the
API, on the clipboard or on the screen, and that the memo pad's editor did nothing of its own.

    key_table_test.py KAVIO KAVIOCTL        (under an X server, e.g. from xvfb-run)

The program runs from a copy with its own home folder, runtime folder and API port, over a
seeded library: book Alpha (pages A1, A2, A3, each with a clipped file), Beta and Gamma.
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
WORK = tempfile.mkdtemp(prefix="kavio-keys-")
HOME = os.path.join(WORK, "home")
PERSONAL = os.path.join(HOME, "Documents", "Kavio")
APP = os.path.join(WORK, "app")
RUN = os.path.join(WORK, "run")
LOG = os.path.join(WORK, "kavio.log")

A1 = "alpha one\nline two\nline three"
A2 = "alpha two"
A3 = "alpha three"
B1 = "beta one"
C1 = "gamma one"


PORT = free_port()


def body(path):
    return read(path).split("[EOH]\r\n", 1)[1].split("\r\n")[:-1]


def header_value(path, key):
    for line in read(path).split("[EOH]\r\n", 1)[0].split("\r\n"):
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


def seed():
    os.makedirs(PERSONAL)
    os.makedirs(APP)
    os.makedirs(RUN, mode=0o700)
    shutil.copy(KAVIO, os.path.join(APP, "kavio"))
    clip = os.path.join(WORK, "clipped.txt")
    write(clip, "clipped\n")
    write(os.path.join(PERSONAL, "Kavio.ini"),
          f"[KavioAPI]\nPortNumber={PORT}\n[Book]\nSaveBookIndex=1\nBookIndex=0\n"
          # No tray runs here, and a window that relies on one says so at start.
          "[Window]\nShowTaskTray=0\n")
    write(os.path.join(PERSONAL, "BookFileList.lst"), "alpha.book\nbeta.book\ngamma.book\n")
    books = {"alpha": ("Alpha", {"a1": ("A1", A1), "a2": ("A2", A2), "a3": ("A3", A3)}),
             "beta": ("Beta", {"b1": ("B1", B1)}),
             "gamma": ("Gamma", {"c1": ("C1", C1)})}
    for name, (title, pages) in books.items():
        write(os.path.join(PERSONAL, name + ".book"),
              f"; Kavio Book File\nTitle={title}\nLastIndex=0\n[EOH]\n" +
              "".join(page + ".memo\n" for page in pages))
        for page, (page_title, text) in pages.items():
            clip_line = f":clipfile:{clip}\n" if name == "alpha" else ""
            write(os.path.join(PERSONAL, page + ".memo"),
                  f"; Kavio Page File\nTitle={page_title}\nPriority=3\n{clip_line}[EOH]\n" +
                  text + "\n")


def start_window_manager():
    # openbox as installed, but without its own key bindings: those (Ctrl+Alt+Tab, Shift+Alt+Up
    # and Down, Alt+F4, ...) are grabbed for the whole screen and never reach any program.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = f.read()
    config = re.sub(r"<keybind .*?</keybind>", "", config, flags=re.S)
    rc = os.path.join(WORK, "rc.xml")
    with open(rc, "w") as f:
        f.write(config)
    start(["openbox", "--sm-disable", "--config-file", rc], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    for _ in range(100):
        if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", check=False):
            return
        time.sleep(0.05)
    fail("openbox did not start")


def start_kavio(env_extra=None):
    env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": HOME,
           "USER": os.environ.get("USER", "root"), "XDG_RUNTIME_DIR": RUN,
           "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"}
    if os.environ.get("XAUTHORITY"):
        env["XAUTHORITY"] = os.environ["XAUTHORITY"]
    env.update(env_extra or {})
    log = open(LOG, "ab")
    process = start([os.path.join(APP, "kavio")], env=env, stdout=log, stderr=log)
    for _ in range(150):
        if process.poll() is not None:
            fail("kavio ended during start-up")
        if ctl("Noop", check=False) == "Successed":
            return process
        time.sleep(0.1)
    fail("the API did not answer")


def ctl(*args, check=True):
    result = subprocess.run([KAVIOCTL, "--port", str(PORT), *args], capture_output=True,
                            timeout=10)
    if check and result.returncode != 0:
        fail(f"kavioctl {args}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("cp932").rstrip("\r\n")


def text():
    """The page's text with its line breaks as LF (kavioctl prints them so)."""
    return ctl("GetText").replace("\r\n", "\n").replace("\r", "\n")


def windows_of(pid):
    """The viewable windows of the process: (id, name, whether it is a pop-up the window
    manager does not manage, such as a menu)."""
    ids = run("xdotool", "search", "--pid", str(pid), check=False).split()
    viewable = []
    for w in ids:
        info = run("xwininfo", "-id", w, check=False)
        if "IsViewable" in info:
            viewable.append((w, run("xdotool", "getwindowname", w, check=False).strip(),
                             "Override Redirect State: yes" in info))
    return viewable


def main_window(pid):
    for _ in range(100):
        for w, name, popup in windows_of(pid):
            if name == "Kavio" and not popup:
                return w
        time.sleep(0.1)
    fail("no main window")


def settle():
    # Nothing more to wait for: give the program the moment a wrong binding would take.
    ctl("Noop")
    time.sleep(0.15)
    ctl("Noop")


def clipboard():
    return run("xclip", "-o", "-selection", "clipboard", check=False)


def set_clipboard(value):
    p = subprocess.Popen(["xclip", "-i", "-selection", "clipboard"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.communicate(value.encode())
    time.sleep(0.2)


def pixel(window, x, y):
    out = run("import", "-window", window, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
    return re.search(r"#[0-9A-Fa-f]{6}", out).group(0)


class Session:
    def __init__(self, process):
        self.process = process
        self.refresh()

    def refresh(self):
        """The main window now: changing its flags (staying on top) gives it a new X window."""
        self.window = main_window(self.process.pid)
        run("xdotool", "windowactivate", "--sync", self.window, check=False)
        geometry = run("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=") for line in geometry.split())
        self.x, self.y = int(values["X"]), int(values["Y"])
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y):
        run("xdotool", "mousemove", str(self.x + x), str(self.y + y), "click", "1")
        # Away again, so that no tooltip opens over the window.
        run("xdotool", "mousemove", "1270", "1010")
        time.sleep(0.2)

    def focus(self, where):
        if where == "pad":
            key("F10")
        elif where == "pages":
            key("F8")
        elif where == "books":
            key("F9")
        elif where == "clips":
            key("F8")
            # The clip list lies under the pad: its first row, above the status bar.
            self.click(self.width * 2 // 3, self.height - 2 - 20 - 81 + 8)
        settle()

    def popup_count(self):
        """Menus and dialogs open over the window."""
        return sum(1 for w, name, popup in windows_of(self.process.pid)
                   if popup or name != "Kavio")

    def book_pages(self, book="alpha"):
        return body(os.path.join(PERSONAL, book + ".book"))

    def go_to_page(self, wanted):
        for _ in range(5):
            if text() == wanted:
                return
            key("ctrl+Tab")
            settle()
        fail(f"could not get back to the page {wanted!r}")

    def go_to_book(self, first_text):
        for _ in range(4):
            if text().startswith(first_text):
                return
            key("ctrl+alt+shift+Tab")
            settle()
        fail("could not get back to book Alpha")

    def baseline(self):
        """Book Alpha, page A1 with its text, the caret at the start."""
        self.refresh()
        self.go_to_book("alpha")
        self.go_to_page(A1)
        ctl("SetSelStart", "0")


# --- the rows: each presses its key(s) once and checks the effect, then undoes it ---------

def new_page(s):
    key("ctrl+n")
    wait_for("Ctrl+N made no page", lambda: len(s.book_pages()) == 4)
    if text() != "":
        fail("Ctrl+N did not show the new empty page")
    key("ctrl+Delete")
    wait_for("Ctrl+Del asked nothing", lambda: s.popup_count() > 0)
    key("Return")
    wait_for("Ctrl+Del did not remove the page", lambda: len(s.book_pages()) == 3)


def new_page_with_copy(s):
    set_clipboard("clip text")
    key("ctrl+w")
    wait_for("Ctrl+W made no page of the clipboard", lambda: text() == "clip text")
    key("ctrl+Delete")
    wait_for("Ctrl+Del asked nothing", lambda: s.popup_count() > 0)
    key("Return")
    wait_for("Ctrl+Del did not remove the page", lambda: len(s.book_pages()) == 3)


def copy_page(s):
    set_clipboard("something else")
    key("ctrl+d")
    wait_for("Ctrl+D did not copy the page",
             lambda: clipboard().replace("\r\n", "\n") == A1)


def page_title(s):
    key("F2")
    wait_for("F2 opened no title dialog", lambda: s.popup_count() > 0)
    key("ctrl+a")
    run("xdotool", "type", "--delay", "20", "Renamed")
    key("Return")
    wait_for("F2 did not retitle the page",
             lambda: header_value(os.path.join(PERSONAL, "a1.memo"), "Title") == "Renamed")
    key("F2")
    wait_for("F2 opened no title dialog", lambda: s.popup_count() > 0)
    key("ctrl+a")
    run("xdotool", "type", "--delay", "20", "A1")
    key("Return")
    wait_for("F2 did not retitle the page back",
             lambda: header_value(os.path.join(PERSONAL, "a1.memo"), "Title") == "A1")


def move_page(s):
    key("ctrl+Up")
    wait_for("Ctrl+Up did not move the page",
             lambda: s.book_pages() == ["a3.memo", "a2.memo", "a1.memo"])
    key("ctrl+Down")
    wait_for("Ctrl+Down did not move the page back",
             lambda: s.book_pages() == ["a1.memo", "a2.memo", "a3.memo"])


def turn_pages(s):
    key("ctrl+Tab")
    wait_for("Ctrl+Tab did not turn to the next page", lambda: text() == A2)
    key("ctrl+shift+Tab")
    wait_for("Ctrl+Shift+Tab did not turn back", lambda: text() == A1)


def priorities(s):
    page = os.path.join(PERSONAL, "a1.memo")
    for level in "12453":
        key(f"ctrl+{level}")
        wait_for(f"Ctrl+{level} did not set the priority",
                 lambda: header_value(page, "Priority") == level)


def select_all(s):
    key("ctrl+a")
    wait_for("Ctrl+A did not select all", lambda: ctl("GetSelLength") == str(len(A1) + 2))
    ctl("SetSelStart", "0")


def copy_cut_undo_redo(s):
    ctl("SetSelStart", "0")
    ctl("SetSelLength", "5")
    set_clipboard("nothing")
    key("ctrl+c")
    wait_for("Ctrl+C did not copy the selection", lambda: clipboard() == "alpha")
    key("ctrl+x")
    wait_for("Ctrl+X did not cut", lambda: text() == A1[5:])
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo", lambda: text() == A1)
    key("ctrl+y")
    wait_for("Ctrl+Y did not redo", lambda: text() == A1[5:])
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo", lambda: text() == A1)


def paste(s):
    set_clipboard("pasted ")
    ctl("SetSelStart", "0")
    key("ctrl+v")
    wait_for("Ctrl+V did not paste", lambda: text() == "pasted " + A1)
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo the paste", lambda: text() == A1)


def insert_date_time(s):
    ctl("SetSelStart", "0")
    key("F6")
    wait_for("F6 inserted no date", lambda: re.match(r"\d", text()) and text().endswith(A1))
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo the date", lambda: text() == A1)
    key("F7")
    wait_for("F7 inserted no time", lambda: re.match(r"\d+:\d\d:\d\d", text()))
    if "UTC" in text() or "GMT" in text():
        fail(f"F7 inserted a time zone: {text()!r}")
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo the time", lambda: text() == A1)


def new_and_remove_book(s):
    key("ctrl+shift+n")
    wait_for("Ctrl+Shift+N made no book", lambda: ctl("GetBookCount") == "4")
    key("ctrl+shift+Delete")
    wait_for("Ctrl+Shift+Del asked nothing", lambda: s.popup_count() > 0)
    key("Return")
    wait_for("Ctrl+Shift+Del did not remove the book", lambda: ctl("GetBookCount") == "3")


def book_title(s):
    book = os.path.join(PERSONAL, "alpha.book")
    for title in ("Renamed", "Alpha"):
        key("shift+F2")
        wait_for("Shift+F2 opened no title dialog", lambda: s.popup_count() > 0)
        key("ctrl+a")
        run("xdotool", "type", "--delay", "20", title)
        key("Return")
        wait_for("Shift+F2 did not retitle the book",
                 lambda: header_value(book, "Title") == title)


def step_and_move_books(s):
    listing = os.path.join(PERSONAL, "BookFileList.lst")
    key("ctrl+alt+Tab")
    wait_for("Ctrl+Alt+Tab did not open the next book", lambda: text() == B1)
    key("ctrl+shift+Up")
    wait_for("Ctrl+Shift+Up did not move the book",
             lambda: read(listing) == "alpha.book\r\ngamma.book\r\nbeta.book\r\n")
    key("ctrl+shift+Down")
    wait_for("Ctrl+Shift+Down did not move the book back",
             lambda: read(listing) == "alpha.book\r\nbeta.book\r\ngamma.book\r\n")
    key("ctrl+alt+shift+Tab")
    wait_for("Ctrl+Alt+Shift+Tab did not open the book before", lambda: text().startswith("alpha"))


def marks(s):
    page = os.path.join(PERSONAL, "a1.memo")
    ctl("SetSelStart", "0")
    for expected in ("0=10", "0=11", None):
        key("ctrl+F6")
        wait_for(f"Ctrl+F6 did not give {expected}",
                 lambda: header_value(page, "RowMarks") == expected)
    key("alt+Down")
    wait_for("Alt+Down did not go to the next unchecked line", lambda: ctl("GetSelStart") == "11")
    key("alt+Up")
    wait_for("Alt+Up did not go back", lambda: ctl("GetSelStart") == "0")
    ctl("SetSelStart", "21")  # line 2
    key("ctrl+F6")
    wait_for("Ctrl+F6 did not suspend line 2", lambda: header_value(page, "RowMarks") == "2=10")
    ctl("SetSelStart", "0")
    key("shift+alt+Down")
    wait_for("Shift+Alt+Down did not go to the suspended line", lambda: ctl("GetSelStart") == "21")
    ctl("SetSelStart", "25")
    key("shift+alt+Up")
    settle()
    if ctl("GetSelStart") != "25":
        fail("Shift+Alt+Up moved without a suspended line before")
    key("ctrl+F6")
    key("ctrl+F6")
    wait_for("the marks were not cleared", lambda: header_value(page, "RowMarks") is None)


def top_most(s):
    def above():
        s.window = main_window(s.process.pid)
        return "_NET_WM_STATE_ABOVE" in run("xprop", "-id", s.window, "_NET_WM_STATE", check=False)
    key("ctrl+t")
    wait_for("Ctrl+T did not keep the window on top", above)
    key("ctrl+t")
    wait_for("Ctrl+T did not let the window go", lambda: not above())


def page_list_toggle(s):
    before = pixel(s.window, 12, 36)
    key("F4")
    wait_for("F4 did not hide the page list", lambda: pixel(s.window, 12, 36) != before)
    key("F4")
    wait_for("F4 did not show the page list", lambda: pixel(s.window, 12, 36) == before)


def focus_keys(s):
    key("F8")
    key("Down")
    wait_for("F8 did not focus the page list", lambda: text() == A2)
    key("Up")
    wait_for("the page list did not go back", lambda: text() == A1)
    key("F9")
    key("Down")
    wait_for("F9 did not focus the book list", lambda: text() == B1)
    key("Up")
    wait_for("the book list did not go back", lambda: text().startswith("alpha"))
    key("F10")
    key("z")
    wait_for("F10 did not focus the pad", lambda: text() == "z" + A1)
    key("ctrl+z")
    wait_for("Ctrl+Z did not undo", lambda: text() == A1)


def find_bar(s):
    ctl("SetSelStart", "0")
    key("ctrl+f")
    time.sleep(0.3)
    run("xdotool", "type", "--delay", "20", "line")
    key("Return")
    wait_for("Enter in the find bar did not find", lambda: ctl("GetSelStart") == "11")
    key("F3")
    wait_for("F3 did not find the next hit", lambda: ctl("GetSelStart") == "21")
    key("shift+F3")
    wait_for("Shift+F3 did not find the hit before", lambda: ctl("GetSelStart") == "11")
    key("Escape")
    settle()
    if s.process.poll() is not None:
        fail("Esc in the find bar ended the program")
    key("F3")
    wait_for("F3 after the bar was closed did not find", lambda: ctl("GetSelStart") == "21")


def library_search(s):
    key("ctrl+shift+f")
    wait_for("Ctrl+Shift+F opened no search window", lambda: s.popup_count() > 0)
    key("ctrl+a")
    run("xdotool", "type", "--delay", "20", "beta one")
    key("Return")
    time.sleep(0.5)
    key("Down")
    key("Return")
    wait_for("the search did not open the page it found", lambda: text() == B1)
    # The window stays open for more results; Esc in it closes it.
    for w, name, popup in windows_of(s.process.pid):
        if name == "すべてのページから検索":
            run("xdotool", "windowactivate", "--sync", w, check=False)
    key("Escape")
    wait_for("Esc did not close the search window", lambda: s.popup_count() == 0)


def menus(s):
    for keys in ("ctrl+F8", "ctrl+F9", "ctrl+F10", "F11"):
        key(keys)
        wait_for(f"{keys} opened no menu", lambda: s.popup_count() > 0)
        key("Escape")
        wait_for(f"Escape did not close the menu of {keys}", lambda: s.popup_count() == 0)


ROWS = [
    ("Ctrl+N, Ctrl+Del", new_page),
    ("Ctrl+W", new_page_with_copy),
    ("Ctrl+D", copy_page),
    ("F2", page_title),
    ("Ctrl+Up, Ctrl+Down", move_page),
    ("Ctrl+Tab, Ctrl+Shift+Tab", turn_pages),
    ("Ctrl+1 ... Ctrl+5", priorities),
    ("Ctrl+A", select_all),
    ("Ctrl+C, Ctrl+X, Ctrl+Z, Ctrl+Y", copy_cut_undo_redo),
    ("Ctrl+V", paste),
    ("F6, F7", insert_date_time),
    ("Ctrl+Shift+N, Ctrl+Shift+Del", new_and_remove_book),
    ("Shift+F2", book_title),
    ("Ctrl+Alt+Tab, Ctrl+Shift+Up/Down, Ctrl+Alt+Shift+Tab", step_and_move_books),
    ("Ctrl+F6, Alt+Up/Down, Shift+Alt+Up/Down", marks),
    ("Ctrl+T", top_most),
    ("F4", page_list_toggle),
    ("F8, F9, F10", focus_keys),
    ("Ctrl+F8, Ctrl+F9, Ctrl+F10, F11", menus),
    ("Ctrl+F, Enter, F3, Shift+F3, Esc", find_bar),
    ("Ctrl+Shift+F, Enter", library_search),
]
FOCUSES = ["pad", "pages", "books", "clips"]


def quit_keys():
    """Alt+F4 quits; with ExitEsc set, so does Esc in the pad."""
    process = start_kavio()
    s = Session(process)
    s.focus("pad")
    key("alt+F4")
    if process.wait(timeout=10) != 0:
        fail("Alt+F4 did not end the program cleanly")
    ini = os.path.join(PERSONAL, "Kavio.ini")
    write(ini, read(ini).replace("\r\n", "\n") + "[Window]\nExitEsc=1\n")
    process = start_kavio()
    s = Session(process)
    s.focus("pad")
    key("Escape")
    if process.wait(timeout=10) != 0:
        fail("Esc with ExitEsc did not end the program")


def main():
    seed()
    start_window_manager()
    process = start_kavio()
    s = Session(process)
    failures = []
    for name, row in ROWS:
        for where in FOCUSES:
            began = time.time()
            print(f"{name} in the {where} ...", end="", file=sys.stderr, flush=True)
            try:
                s.baseline()
                s.focus(where)
                row(s)
            except Failure as error:
                failures.append(f"{name} in the {where}: {error}")
                print(f" FAIL: {error}", end="", file=sys.stderr)
                # Close whatever the failing key left open.
                for _ in range(3):
                    if s.popup_count() == 0:
                        break
                    key("Escape")
                    time.sleep(0.2)
            print(f" {time.time() - began:.1f} s", file=sys.stderr, flush=True)
    process.terminate()
    process.wait(timeout=10)
    if not failures:
        quit_keys()
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print(f"ok: {len(ROWS)} rows in {len(FOCUSES)} places")
    return 0


if __name__ == "__main__":
    run_test(main, WORK, log=LOG)
