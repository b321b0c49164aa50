#!/usr/bin/env bash
# The splash is seen: from the moment its window shows until it closes its
# pixels are dark (never the toolkit's light grey), it comes on screen with
# its picture (never as a plain colour for longer than a frame, as read from
# the screen's pixels), and its sequence begins only once the page has been
# drawn.
# Usage: splash_paint.sh <velmora binary> <artifact folder>
set -euo pipefail
VELMORA_BIN=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
mkdir -p "$artifacts"

# shot <window> <file>: false when the window went away meanwhile.
shot() { timeout 5 import -window "$1" "$2" 2>/dev/null; }
mean() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
spread() { convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# The screen where the splash comes (760×460, centred; #0b0518 before its
# page draws), watched from before the launcher starts.
cc -O2 -o "$work/screen_watch" "$here/screen_watch.c" -lX11 || fail "cannot build screen_watch"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
"$work/screen_watch" $(((sw - 760) / 2)) $(((sh - 460) / 2)) 760 460 0b0518 30000 >"$work/watch.txt" &
watcher=$!
for _ in $(seq 100); do grep -q ready "$work/watch.txt" && break; sleep 0.05; done

start_launcher "$here/splash_paint.js"
wait_windows '^Velmora$' 1 --onlyvisible
splash=$(windows '^Velmora$' --onlyvisible)

# Every picture of the splash until the sequence starts, the first one as
# soon as the window shows.
n=0
first_step=
until grep -q '^velmora-test: splash step ' "$log"; do
  kill -0 "$launcher_pid" 2>/dev/null || fail "launcher ended"
  [ $n -lt 200 ] || fail "the splash sequence never began"
  if shot "$splash" "$work/splash-$n.png"; then
    m=$(mean "$work/splash-$n.png")
    below "$m" 0.25 || { cp "$work/splash-$n.png" "$artifacts/splash-light.png"; fail "splash picture $n is light (mean $m)"; }
    n=$((n + 1))
  fi
done
[ $n -gt 0 ] || fail "no picture of the splash before its sequence began"
grep -m1 '^velmora-test: splash step ' "$log" | grep -q 'Cargando biblioteca' || fail "the sequence began elsewhere"

# The sequence has begun: the splash shows its drawing, not a plain colour.
shot "$splash" "$artifacts/splash.png" || fail "splash gone right after its sequence began"
m=$(mean "$artifacts/splash.png")
s=$(spread "$artifacts/splash.png")
below "$m" 0.25 || fail "splash is light (mean $m)"
below 0.02 "$s" || fail "the sequence began before the splash was drawn (spread $s)"

# And it stays dark until the library takes over.
until grep -q '^velmora-test: main library-shown' "$log"; do
  kill -0 "$launcher_pid" 2>/dev/null || fail "launcher ended"
  if shot "$splash" "$work/late.png"; then
    m=$(mean "$work/late.png")
    below "$m" 0.25 || { cp "$work/late.png" "$artifacts/splash-light.png"; fail "splash went light (mean $m)"; }
  fi
  sleep 0.1
done

wait "$watcher" || fail "the splash never showed its picture on the screen: $(tr '\n' ' ' <"$work/watch.txt")"
plain=$(awk '$1 == "shown" { s = $2 } $1 == "drawn" { d = $2 } END { printf "%d", d - s }' "$work/watch.txt")
[ "$plain" -le 17 ] || fail "the splash showed a plain colour for $plain ms before its picture"
echo "ok: $n pictures before the sequence, mean $m; plain colour on screen for $plain ms"
