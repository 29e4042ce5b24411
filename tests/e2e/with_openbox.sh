#!/usr/bin/env bash
# Runs a command under openbox on the X server in DISPLAY (e.g. from xvfb-run), with openbox's
# own key bindings removed, and ends openbox afterwards.
# Usage: with_openbox.sh COMMAND [ARGS...]
set -euo pipefail
rc=$(mktemp)
python3 - "$rc" <<'PY'
import re, sys
config = open("/etc/xdg/openbox/rc.xml").read()
open(sys.argv[1], "w").write(re.sub(r"<keybind .*?</keybind>", "", config, flags=re.S))
PY
openbox --sm-disable --config-file "$rc" >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; rm -f "$rc"' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'WINDOW' && break
  sleep 0.05
done
"$@"
