#!/usr/bin/env bash
# Kavio installed as a package installs it: the tree `cmake --install` makes under DESTDIR, the
# menu entry and the metainfo through their validators, the version both programs print, and
# the first start of the installed program with a home folder of its own (its program data in
# the user's data folder, the shipped schemes copied there once, the prefix left as installed).
# When scripts/package has made the Debian package, the package holds the same files.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION   (under an X server)
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  if [ -s "$work/kavio.log" ]; then echo "--- output of kavio:"; tail -n 40 "$work/kavio.log"; fi
  exit 1
}

# --- The tree.
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
prefix="$root/usr"
[ "$(ls -A "$root")" = usr ] || fail "installed outside the prefix: $(ls -A "$root")"

expected=(
  bin/kavio bin/kavioctl
  share/applications/kavio.desktop
  share/metainfo/org.example.kavio.metainfo.xml
  share/icons/hicolor/scalable/apps/kavio.svg
  share/man/man1/kavio.1.gz share/man/man1/kavioctl.1.gz
  share/doc/kavio/copyright share/doc/kavio/changelog.gz
)
for png in "$source"/icons/png/kavio-*.png; do
  size=${png##*/kavio-}; size=${size%.png}
  expected+=("share/icons/hicolor/${size}x${size}/apps/kavio.png")
done
schemes=()
for scheme in "$source"/schemes/*.ini; do schemes+=("${scheme##*/}"); done
[ ${#schemes[@]} -gt 0 ] || fail "no schemes in the source tree"
for name in "${schemes[@]}"; do expected+=("share/kavio/scheme/$name"); done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for name in "${schemes[@]}"; do
  cmp -s "$source/schemes/$name" "$prefix/share/kavio/scheme/$name" || fail "installed scheme $name differs from its source"
done
[ -x "$prefix/bin/kavio" ] && [ -x "$prefix/bin/kavioctl" ] || fail "the programs are not executable"

# --- The menu entry, the metainfo, the manual pages and the version, all of one version.
entry="$prefix/share/applications/kavio.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with the menu entry"
metainfo="$prefix/share/metainfo/org.example.kavio.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"
for page in kavio kavioctl; do
  gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Kavio $version\"" || fail "$page.1 is not of version $version"
done
[ "$("$prefix/bin/kavio" --version)" = "kavio $version" ] || fail "kavio --version: $("$prefix/bin/kavio" --version)"
[ "$("$prefix/bin/kavioctl" --version)" = "kavioctl $version" ] || fail "kavioctl --version"

# Both command lines as a shell sees them (no X server needed for any of these): the status, and
# the stream the text goes to.
while read -r status stream program args; do
  set +e
  # shellcheck disable=SC2086
  env -u DISPLAY HOME="$work/cli-home" "$prefix/bin/$program" $args >"$work/out" 2>"$work/err"
  got=$?
  set -e
  [ "$got" -eq "$status" ] || fail "$program $args: status $got, not $status"
  other=$([ "$stream" = out ] && echo err || echo out)
  [ -s "$work/$stream" ] && [ ! -s "$work/$other" ] || fail "$program $args: output not on std$stream only"
done <<'CASES'
0  out kavio --help
64 err kavio --bogus
64 err kavio notes.txt
64 err kavio --autostart maybe
0  out kavioctl --help
64 err kavioctl --bogus GetText
64 err kavioctl --port
CASES

# --- The first start of the installed program.
home="$work/home"
personal="$home/Documents/Kavio"
data="$home/.local/share/kavio"
mkdir -p "$personal" "$work/run" && chmod 700 "$work/run"
printf '[KavioAPI]\r\nAcceptAPI=0\r\n[Window]\r\nShowTaskTray=0\r\n' >"$personal/Kavio.ini"
tree_of_root() { (cd "$root" && find . -printf '%p %s %m %T@\n' | sort); }
root_before=$(tree_of_root)

start_kavio() {
  env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$home" \
    USER="$(id -un)" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
    "$prefix/bin/kavio" >>"$work/kavio.log" 2>&1 &
  pid=$!
}
# Waits for the main window (the one with the menu entry's StartupWMClass), then ends the
# program with SIGTERM, as the session's end does.
run_until_window() {
  start_kavio
  local wm_class window=""
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  for _ in $(seq 1 300); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      if xprop -id "$w" WM_CLASS 2>/dev/null | grep -q "\"$wm_class\"\$"; then window=$w; fi
    done
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "kavio ended at start"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window of class $wm_class"
  kill -TERM "$pid"
  wait "$pid" || fail "kavio exited with $? after SIGTERM"
  pid=""
}

run_until_window
[ -f "$personal/BookFileList.lst" ] || fail "no library in the personal folder"
for name in "${schemes[@]}"; do
  cmp -s "$prefix/share/kavio/scheme/$name" "$data/scheme/$name" || fail "scheme $name not copied to $data/scheme"
done
[ "$(tree_of_root)" = "$root_before" ] || fail "the installed program wrote into its prefix"

# Later starts leave the user's schemes alone: a changed one stays changed, a removed one gone.
printf '[Data]\r\nName=Mine\r\n' >"$data/scheme/${schemes[0]}"
rm "$data/scheme/${schemes[-1]}"
run_until_window
[ "$(cat "$data/scheme/${schemes[0]}")" = "$(printf '[Data]\r\nName=Mine\r\n')" ] || fail "the user's scheme was overwritten"
[ ! -e "$data/scheme/${schemes[-1]}" ] || fail "a scheme the user removed came back"

# --- The Debian package, when scripts/package has made it: the same files as the tree.
shopt -s nullglob
debs=("$build"/kavio_"$version"_*.deb)
if [ ${#debs[@]} -gt 0 ]; then
  (cd "$root" && find . ! -type d | sed 's|^\./|/|' | sort) >"$work/tree.list"
  dpkg-deb --contents "${debs[0]}" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/deb.list"
  diff "$work/tree.list" "$work/deb.list" >"$work/deb.diff" ||
    fail "${debs[0]} holds other files than the install tree (run scripts/package again):
$(cat "$work/deb.diff")"
  [ "$(dpkg-deb --field "${debs[0]}" Version)" = "$version" ] || fail "package version"
fi
echo "install test passed"
