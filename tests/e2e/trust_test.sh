#!/usr/bin/env bash
# Files a book names that are not the user's, as a user meets them under openbox: a page line
# naming a private file is reported and never read, written or trashed, Ctrl+Del only takes the
# line out of the book; a book from elsewhere opens only after the user trusts its folder, with
# No as the answer Enter gives; and after every box the keys are back in the main window.
# Usage (under an X server with a window manager): trust_test.sh KAVIO KAVIOCTL
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
prepare_installation
private="$home/private"
mkdir -p "$private"
# As the program comes: its icon in the notification area (trayer's here) and no task-bar button.
# Such a window is left out when the window manager looks for a window to give the keys to.
printf '[KavioAPI]\r\nPortNumber=%s\r\n' "$port" > "$personal/Kavio.ini"
trayer --SetDockType true --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
started_pids+=($!)
for _ in $(seq 1 50); do
  xdotool search --class trayer >/dev/null 2>&1 && break
  sleep 0.1
done

key() {
  xdotool key --clearmodifiers "$@"
  sleep 0.5
}

# A file that must never be read or written: its access time is set before its modification
# time, so that a read moves it even under "relatime"; its size and times tell both.
make_canary() {
  printf '%s' "$2" > "$1"
  touch -a -d '2020-01-01' "$1"
}
canary_state() {
  stat -c '%n %s %Y %X' "$@"
}

# Waits until the window with keyboard focus is $1.
expect_focus() {
  local want=$1 what=$2
  for _ in $(seq 1 30); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: the keys are in \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\", not the main window"
}

# The load problems come in a notice that leaves the keys with the main window.
expect_notice() {
  [ -n "$(find_window "$pid" "エラー" 50)" ] || fail "no notice of the load problem came up"
  expect_focus "$win" "$1"
}

# Closes the box that took the keys with Enter, once it is there.
answer_box() {
  local main=$1 key=$2
  for _ in $(seq 1 30); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" != "$main" ] && break
    sleep 0.1
  done
  [ "$(xdotool getwindowfocus 2>/dev/null)" != "$main" ] || fail "no box came up"
  key "$key"
}

start_main() {
  start_kavio
  pid=$last_pid
  wait_for_api "$pid"
  win=$(find_window "$pid" "Kavio" 50)
  [ -n "$win" ] || fail "no main window"
}

# A first start makes the library. A page of the user's own, deleted after a click into the
# pad: it goes to the trash, and what is typed after the question reaches the page shown then.
start_main
eval "$(xdotool getwindowgeometry --shell "$win" | grep -E '^(WIDTH|HEIGHT)=')"
xdotool mousemove --window "$win" $((WIDTH * 2 / 3)) $((HEIGHT / 2)) click 1
sleep 0.3
key ctrl+n
xdotool type --delay 20 'to the trash'
sleep 0.5
key ctrl+Delete
answer_box "$win" Return
expect_focus "$win" "after deleting a page"
grep -q -a 'to the trash' "$home/.local/share/Trash/files/"*.memo || fail "the deleted page is not in the trash"
xdotool type --delay 20 'typed after'
sleep 0.5
case "$(ctl GetText)" in *'typed after'*) ;; *) fail "typing after the question went nowhere" ;; esac
terminate_kavio "$pid"

# The book then gets a line naming a private file.
make_canary "$private/secret.txt" $'; Kavio Page File\r\nTitle=stolen\r\n[EOH]\r\nprivate text\r\n'
book=$(only_file '*.book')
printf '%s\r\n' "$private/secret.txt" >> "$book"
before=$(canary_state "$private/secret.txt")

start_main
# The load problem notice names the file and leaves the keys with the window.
expect_notice "with the load problem notice open"
key ctrl+Tab
case "$(ctl GetText)" in *private*) fail "the private file's text reached the pad" ;; esac
xdotool type --delay 20 'typed over it'
sleep 0.5
key ctrl+Delete
answer_box "$win" Return
expect_focus "$win" "after the delete question"
file_body "$book" | grep -q -a -F "$private/secret.txt" && fail "Ctrl+Del left the line in the book"
[ "$(ls -A "$home/.local/share/Trash/files" | wc -l)" -eq 1 ] || fail "the private file went to the trash"
[ "$(canary_state "$private/secret.txt")" = "$before" ] || fail "the private file was read or written"

terminate_kavio "$pid"

# A book from elsewhere in the library: refused until its folder is trusted here.
make_canary "$private/theirs.book" $'; Kavio Book File\r\nTitle=Theirs\r\nDirectory='"$private"$'/\r\n[EOH]\r\nnote.memo\r\n'
make_canary "$private/note.memo" $'; Kavio Page File\r\nTitle=note\r\n[EOH]\r\nfrom elsewhere\r\n'
printf '%s\r\n' "$private/theirs.book" >> "$personal/BookFileList.lst"
before=$(canary_state "$private/theirs.book" "$private/note.memo")
start_main
expect_notice "with the load problem notice open"
key F9
key Down
answer_box "$win" Return
expect_focus "$win" "after No to the trust question"
[ -e "$app/TrustedFolders.ini" ] && fail "Enter trusted the folder"
[ "$(ctl GetText)" = "" ] || fail "the refused book shows a page"
[ "$(canary_state "$private/theirs.book" "$private/note.memo")" = "$before" ] || fail "the refused book was read or written"
key Up
key Down
answer_box "$win" alt+y
expect_focus "$win" "after Yes to the trust question"
[ "$(ctl GetText)" = "from elsewhere" ] || fail "the trusted book's page is not shown: $(ctl GetText)"
grep -q -F "$private/" "$app/TrustedFolders.ini" || fail "the folder was not recorded"
terminate_kavio "$pid"
echo PASS
