#!/usr/bin/env bash
# Selects read on the dark pages natively: the support dialog's problem list
# is drawn in the page's dark look (not light text on the desktop theme's
# light box), and its drop-down list opens as a dark menu (the toolkit's dark
# variant), not a white one.
# Usage: selects_dark.sh <velmora binary> <artifact folder>
set -euo pipefail
VELMORA_BIN=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
mkdir -p "$artifacts"

mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

start_launcher "$here/selects_dark.js"
wait_log 'main select ' 60
read -r _ _ _ x y w h <<<"$(grep -m1 '^velmora-test: main select ' "$log")"
win=$(xdotool search --onlyvisible --name '^Velmora$' | tail -1)
[ -n "$win" ] || fail "no library window"
left=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
top=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
sleep 0.5

# the select as drawn (its text and arrow are a small part of it)
import -window root "$work/closed.png"
convert "$work/closed.png" -crop "${w}x${h}+$((left + x))+$((top + y))" "$artifacts/select-closed.png"
m=$(mean "$artifacts/select-closed.png")
below "$m" 0.3 || fail "the select is light (mean $m)"

# its drop-down list, under it
xdotool mousemove --window "$win" $((x + w / 2)) $((y + h / 2)) click 1
sleep 1.5
import -window root "$work/open.png"
convert "$work/open.png" -crop "${w}x120+$((left + x))+$((top + y + h + 4))" "$artifacts/select-open.png"
m2=$(mean "$artifacts/select-open.png")
below "$m2" 0.3 || fail "the drop-down list is light (mean $m2)"
xdotool key Escape
echo "ok: select mean $m, its list $m2"
