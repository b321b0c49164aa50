#!/usr/bin/env bash
# A recording put in the data folder's sonidos/ replaces the synthesized
# 'strike' once the panel is opened again, and plays; names that are not a
# cue's (an unknown cue, a way out of the folder) are not served from it;
# an upload of the track that plays is stored and loops in its place.
# Usage: sound_folder.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
command -v sox >/dev/null || fail "sox is missing (make setup installs it)"

folder=$XDG_DATA_HOME/com.velmora.launcher/sonidos
start_launcher "$here/sound_folder.js"
wait_log 'zbl-panel first' 45
grep -qE '^velmora-test: zbl-panel first generado 0$' "$log" || fail "an empty folder replaced something"
[ -f "$folder/LEEME.txt" ] && [ -f "$folder/navidad/LEEME.txt" ] || fail "no sound folder with its notes at $folder"
kill_launcher

# half a second of a 660 Hz tone, and the same under a name that is no cue's
sox -n -r 44100 -c 2 -b 16 "$folder/strike.wav" synth 0.5 sine 660 fade 0.01 0.5 0.05
cp "$folder/strike.wav" "$folder/aplausos.wav"

start_launcher "$here/sound_folder.js"
wait_log 'zbl-panel found' 45
grep -qE '^velmora-test: zbl-panel found strike carpeta \* strike\.wav$' "$log" ||
  fail "strike.wav not used: $(grep 'zbl-panel found' "$log")"
wait_log 'zbl-panel served' 10
served=$(sed -n 's/^velmora-test: zbl-panel served //p' "$log")
set -- $served
for t in "$1" "$2" "$3"; do
  case $t in audio/* | *leaked) fail "served from the folder: $served" ;; esac
done
[ "$4" = audio/wav ] || fail "strike.wav not served as audio/wav: $served"

wait_log 'zbl-panel ready' 10
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible
panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible)
press_until "$panel" d 'zbl-panel played'
wait_log 'zbl-panel played [^ ]+ [0-9.]+ (ended|running)' 10
line=$(grep '^velmora-test: zbl-panel played' "$log")
echo "$line" | grep -qE 'played blob: 0\.(49|50|51) ended volume 0\.72$' || fail "the file did not play through: $line"
wait_log 'zbl-panel uploaded' 20
up=$(grep '^velmora-test: zbl-panel uploaded' "$log")
echo "$up" | grep -qE 'uploaded true 1 file:blob: loop true volume 0\.64 paused false$' || fail "the uploaded music does not play: $up"
kill_launcher
echo "ok: $line; $up; served $served"
