#!/usr/bin/env bash
# Runs the real program as a user would, from a copy in a folder of its own, with a home folder
# of its own, under the X server that xvfb-run gave this script.
set -euo pipefail
kavio_bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/app" "$work/home/Documents"
cp "$kavio_bin" "$work/app/kavio"
mkdir -p "$work/run" && chmod 700 "$work/run"
# A runtime folder of its own: the single-instance lock of another running copy is not ours.
run() { exec env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" USER="$(id -un)" "$@"; }

# First start: the personal folder is made in the documents folder, the scheme folder beside the
# program; the window runs until it is told to end, and then ends well.
mkdir -p "$work/home/Documents/Kavio"
printf '[KavioAPI]\r\nAcceptAPI=0\r\n' > "$work/home/Documents/Kavio/Kavio.ini"
run "$work/app/kavio" & pid=$!
for _ in $(seq 1 300); do
  [ -e "$work/home/Documents/Kavio/BookFileList.lst" ] && break
  sleep 0.1
done
[ -e "$work/home/Documents/Kavio/BookFileList.lst" ] || { kill "$pid"; fail "no library written"; }
[ -d "$work/app/scheme" ] || { kill "$pid"; fail "scheme folder not created"; }
kill -TERM "$pid"
wait "$pid" || fail "first start exited with $?"

# SIGTERM at any moment of start-up ends the program in order: it exits cleanly, and once it got
# as far as the library, the settings file holds the window state it writes at shut-down.
for delay in 0.1 0.2 0.3 0.5 0.8 1.2; do
  rm -f "$work/home/Documents/Kavio/Kavio.ini"
  printf '[KavioAPI]\r\nAcceptAPI=0\r\n' > "$work/home/Documents/Kavio/Kavio.ini"
  run "$work/app/kavio" & pid=$!
  # From the moment the program has its handler (before it, the system ends any program). Until
  # the background shell has become the program, it is the shell's handler that shows here.
  # The program is looked for first, its handler after.
  for _ in $(seq 1 200); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$work/app/kavio" ]; then
      caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
    fi
    sleep 0.01
  done
  sleep "$delay"
  kill -TERM "$pid"
  status=0
  timeout 10 tail --pid="$pid" -f /dev/null || fail "no end within 10 s of a SIGTERM after $delay s"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "a SIGTERM after $delay s of start-up ended the program with $status"
done

# SIGTERM while a box waits for the user during start-up (a port no TCP port can be): the box
# is closed and the shut-down steps run at once.
printf '[KavioAPI]\r\nAcceptAPI=1\r\nPortNumber=99999\r\n' > "$work/home/Documents/Kavio/Kavio.ini"
run "$work/app/kavio" & pid=$!
box=""
for _ in $(seq 1 300); do
  for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "エラー" ] &&
       xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; then box=$w; fi
  done
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { kill "$pid"; fail "no box about the port"; }
kill -TERM "$pid"
timeout 10 tail --pid="$pid" -f /dev/null || { kill -KILL "$pid"; fail "the open box held the shut-down up"; }
wait "$pid" || fail "ended with $? after SIGTERM with a box open"
grep -q '^\[Window\]' "$work/home/Documents/Kavio/Kavio.ini" || fail "the shut-down steps did not run"

# A location entry whose parent folder does not exist: the error box appears, the program ends
# with a failure once it is closed, and nothing is created.
printf '[PersonalDirectory]\r\n%s=%%PROFILE%%/missing/Notes\r\n' "$(id -un)" > "$work/app/Kavio.ini"
run "$work/app/kavio" & pid=$!
win=""
for _ in $(seq 1 300); do
  # xdotool's name search does not match multibyte titles in every locale: compare the names
  # of the program's own windows instead.
  for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "エラー" ] &&
       xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; then win=$w; fi
  done
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { kill "$pid" 2>/dev/null; fail "no error box"; }
# No window manager runs here: give the box the focus ourselves and press Enter as a user would.
sleep 0.3
xdotool windowfocus "$win" 2>/dev/null || true
xdotool key Return
status=0
wait "$pid" || status=$?
[ "$status" -ne 0 ] || fail "a start that could not make its folder reported success"
[ ! -e "$work/home/missing" ] || fail "something was created"
echo "PASS"
