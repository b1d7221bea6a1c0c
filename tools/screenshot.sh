#!/bin/sh
# A screenshot of an HTML page by headless Chromium: PAGE to PNG, in a fresh
# empty profile, kept off the network; the sandbox is left off only for
# root, where it cannot run.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PAGE.html OUT.png" >&2; exit 2; }
page=$(realpath "$1")
out=$(realpath -m "$2")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
sandbox=
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" $sandbox \
  --hide-scrollbars --window-size=1000,1300 --screenshot="$out" "file://$page" 2>/dev/null
[ -s "$out" ] || { echo "$0: no screenshot was made" >&2; exit 1; }
