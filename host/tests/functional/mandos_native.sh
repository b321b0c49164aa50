#!/usr/bin/env bash
# The network controls in the launcher: mandos_start from the zbl panel (a
# port below 1024 refused with its message), a phone on loopback joins and
# presses, the panel alone hears the judgement, and closing the panel window
# closes the phone with 1001 and frees the port while the launcher goes on.
# Usage: mandos_native.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed "s/@PORT@/$port/" "$here/mandos_native.js" >"$work/mandos_native.js"
export VELMORA_MANDOS_BIND=127.0.0.1

start_launcher "$work/mandos_native.js"
wait_log 'zbl-panel refused ' 30
grep -qE '^velmora-test: zbl-panel refused .*No se pudo abrir la conexión para mandos: puerto no válido' "$log" ||
  fail "a port below 1024: $(grep 'zbl-panel refused' "$log")"
wait_log 'zbl-broadcast ready' 30
wait_log 'zbl-panel started ' 30
line=$(grep '^velmora-test: zbl-panel started ' "$log")
code=$(echo "$line" | sed -n 's/.*started \([A-Z0-9]*\) .*/\1/p')
echo "$line" | grep -qE "started [A-Z0-9]{4} http://127\.0\.0\.1:$port/#$code qr [0-9]+$" || fail "start: $line"
curl -fsS -o /dev/null "http://127.0.0.1:$port/" || fail "the buzzer page is not served"

node "$here/mandos_phone.js" "$port" "$code" >"$work/phone.out" 2>&1 &
phone=$!
wait_log 'zbl-panel judged A 1' 15
# the panel closes itself: the phone hears 1001, the port is free, the launcher runs on
deadline=$((SECONDS + 10))
while kill -0 "$phone" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the phone was not closed: $(cat "$work/phone.out")"
  sleep 0.1
done
grep -q '^state first$' "$work/phone.out" || fail "phone: $(cat "$work/phone.out")"
grep -q '^closed 1001$' "$work/phone.out" || fail "phone: $(cat "$work/phone.out")"
python3 -c "import socket, sys; s = socket.socket(); s.bind(('127.0.0.1', $port))" || fail "port $port still taken"
kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended with the panel"
if grep -q '^velmora-test: zbl-broadcast heard' "$log"; then
  fail "the broadcast heard the panel's mandos event"
fi
echo "ok: $line; phone: $(tr '\n' ' ' <"$work/phone.out")"
