#!/usr/bin/env bash
# Large files in the sound folder against the window thread: the library
# asks the host whether it is in full screen every 5 ms while the panel opens
# (and looks through the folder, which holds a 120 MB musica-tema.wav) and
# after the panel switches to a theme whose folder holds another
# (navidad/musica-fondo.wav); prints the largest delay of a bridge reply in
# each phase and the host's peak resident memory. Runs itself on a virtual display when there is none.
#   VELMORA_BIN=build/velmora bench/sound-stall.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VELMORA_BIN:-$root/build/velmora}
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/xvfb-run.sh" "$0" "$@" 2>/dev/null
fi
size_mb=${SIZE_MB:-120}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
pid=
trap '[ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null; [ -n "${KEEP:-}" ] && cp "$log" /tmp/sound-stall.log; rm -rf "$work" 2>/dev/null || true' EXIT

folder=$XDG_DATA_HOME/com.velmora.launcher/sonidos
mkdir -p "$folder/navidad"
# a WAV header over silence: any reader has to take the whole file
wav() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, mb = sys.argv[1], int(sys.argv[2])
data = mb * 1024 * 1024 - 44
with open(path, 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', data + 36) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, 44100, 176400, 4, 16))
    f.write(b'data' + struct.pack('<I', data))
    f.truncate(mb * 1024 * 1024)
PY
}
wav "$folder/musica-tema.wav" "$size_mb"
wav "$folder/navidad/musica-fondo.wav" "$size_mb"
cat "$folder/musica-tema.wav" "$folder/navidad/musica-fondo.wav" >/dev/null # in the page cache, as after a first run

cat >"$work/probe.js" <<'JS'
(function () {
  var bridge = window.velmora;
  var log = function (line) { return bridge.invoke('test_log', { line: line }); };
  var channel = new BroadcastChannel('bench-stall');
  // the largest delay of a reply to a request sent every 5 ms, over `ms`
  function watch(ms) {
    return new Promise(function (resolve) {
      var worst = 0;
      var end = performance.now() + ms;
      var ask = function () {
        var t0 = performance.now();
        bridge.window.isFullscreen().then(function () {
          worst = Math.max(worst, performance.now() - t0);
          if (performance.now() < end) setTimeout(ask, 5);
          else resolve(worst);
        });
      };
      ask();
    });
  }
  // The library watches: its page has a web process of its own, so what it
  // waits for is the host's window thread, not the panel's page.
  if (location.pathname === '/index.html') {
    var opened = false;
    var open = function () {
      if (document.visibilityState !== 'visible' || opened) return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' });
      watch(10000).then(function (opening) {
        channel.postMessage('switch');
        return watch(8000).then(function (switching) {
          channel.postMessage('report');
          log('stall ' + Math.round(opening) + ' ' + Math.round(switching));
        });
      });
    };
    document.addEventListener('visibilitychange', open);
    open();
    return;
  }
  if (location.pathname !== '/games/zbl/control.html') return;
  channel.onmessage = function (ev) {
    var T = window.zblTest;
    if (ev.data === 'switch' && T && T.panel) T.panel.chooseTheme('navidad');
    if (ev.data === 'report') log('refused ' + (T && T.sound && T.sound.tooLarge ? T.sound.tooLarge().join(',') || '-' : '-'));
  };
})();
JS

log=$work/launcher.log
set -m
VELMORA_TEST_SCRIPT=$work/probe.js "$bin" >"$log" 2>&1 &
pid=$!
set +m
peak=0
for _ in $(seq 400); do
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
  grep -q '^velmora-test: [a-z-]* *stall' "$log" && break
  sleep 0.1
done
sleep 0.5
line=$(grep -o 'velmora-test: [a-z-]* *stall .*' "$log" || echo "velmora-test: stall none none")
refused=$(grep -o 'velmora-test: [a-z-]* *refused .*' "$log" || echo "refused -")
set -- ${line#*stall }
echo "bridge reply delay, largest, with ${size_mb} MB files in sonidos/: panel opening $1 ms, theme switch $2 ms;" \
  "host peak resident memory $((peak / 1024)) MiB; refused: ${refused#*refused }"
