#!/usr/bin/env bash
# The whole self-update on a real display: a copy of the program in a
# temporary install folder checks a local HTTPS server (throwaway CA and
# certificate) and downloads a package signed with a throwaway minisign key.
#   install: it replaces itself with the package and starts it in its place.
#   close:   every window is closed while the package is still coming; the
#            process ends without replacing or starting anything.
# Usage: update_install.sh <velmora-update-test binary> install|close
set -euo pipefail
VELMORA_BIN=$1
mode=${2:-install}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

command -v minisign >/dev/null || { echo "minisign missing"; exit 77; }
srv=$work/server
install=$work/install
mkdir -p "$srv" "$install"
cp "$VELMORA_BIN" "$install/velmora"

quiet() { "$@" >/dev/null 2>&1 || fail "$*"; }
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=VelmoraTestCA -keyout "$work/ca.key" -out "$work/ca.pem"
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$work/ext.cnf"
quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 \
  -keyout "$work/srv.key" -out "$work/srv.csr"
quiet openssl x509 -req -days 1 -in "$work/srv.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -extfile "$work/ext.cnf" -out "$work/srv.pem"
quiet minisign -G -W -p "$work/test.pub" -s "$work/test.key"

# The "new version": reports that it was started, and how.
cat >"$srv/pkg" <<SCRIPT
#!/bin/sh
echo "started \$0 \$#" >"$work/started"
SCRIPT
# The signed comment names the version and the platform of the package.
quiet minisign -S -s "$work/test.key" -m "$srv/pkg" -x "$srv/pkg.minisig" \
  -t "velmora 9.0.0 linux-x86_64"

cat >"$work/serve.py" <<'PY'
import http.server, os, ssl, sys, time
os.chdir(sys.argv[1])

class Handler(http.server.SimpleHTTPRequestHandler):
    # /slow/pkg: half of pkg at once, the rest 8 s later.
    def do_GET(self):
        if self.path != "/slow/pkg":
            return super().do_GET()
        body = open("pkg", "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        time.sleep(8)
        self.wfile.write(body[len(body) // 2 :])

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[4] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[4] + ".tmp", sys.argv[4])
server.serve_forever()
PY
set -m
python3 "$work/serve.py" "$srv" "$work/srv.pem" "$work/srv.key" "$work/port" >"$work/server.log" 2>&1 &
groups+=("$!")
set +m
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
[ -f "$work/port" ] || fail "the test server did not start"
base="https://127.0.0.1:$(cat "$work/port")"

package=/pkg
[ "$mode" = close ] && package=/slow/pkg
python3 - "$srv" "$base" "$package" <<'PY'
import base64, json, sys
srv, base, package = sys.argv[1], sys.argv[2], sys.argv[3]
sig = base64.b64encode(open(srv + "/pkg.minisig", "rb").read()).decode()
json.dump({"version": "9.0.0", "notes": "## 9.0.0\n+ Prueba", "platforms": {
    "windows-x86_64": {"url": base + "/otro.exe", "signature": sig},
    "linux-x86_64": {"url": base + package, "signature": sig}}}, open(srv + "/latest.json", "w"))
PY
printf '{"endpoint":"%s/latest.json","public_key":"%s","ca_file":"%s"}' \
  "$base" "$(base64 -w0 "$work/test.pub")" "$work/ca.pem" >"$work/updates.json"

before=$(sha256sum <"$install/velmora")
VELMORA_BIN=$install/velmora
export VELMORA_TEST_UPDATES=$work/updates.json

if [ "$mode" = close ]; then
  start_launcher "$here/update_close.js"
  wait_log 'main progress' 30
  # Both windows closed on the first piece; the rest is 8 s away.
  wait_exit 6
  [ "$exit_code" -eq 0 ] || fail "the launcher ended with $exit_code"
  [ ! -e "$work/started" ] || fail "the new program was started"
  [ "$before" = "$(sha256sum <"$install/velmora")" ] || fail "the program file changed"
  [ "$(ls -A "$install")" = velmora ] || fail "install folder holds: $(ls -A "$install")"
  echo ok
  exit 0
fi

start_launcher "$here/update_install.js"
deadline=$((SECONDS + 40))
until [ -f "$work/started" ]; do
  [ $SECONDS -lt $deadline ] || fail "the new program did not start"
  grep -q '^velmora-test: install-error' "$log" && fail "install failed"
  sleep 0.1
done
# The process is gone by now: read what the splash reported on its way.
grep -qF 'velmora-test: splash check {"actual":"1.1.0","instalable":true,"notas":"## 9.0.0\n+ Prueba","version":"9.0.0"}' \
  "$log" || fail "no offer of 9.0.0"
grep -qx 'velmora-test: splash pending 9.0.0' "$log" || fail "nothing pending"
grep -qx "started $install/velmora 0" "$work/started" || fail "started as: $(cat "$work/started")"
cmp -s "$srv/pkg" "$install/velmora" || fail "the program file is not the package"
[ "$before" != "$(sha256sum <"$install/velmora")" ] || fail "the program file did not change"
[ "$(ls -A "$install")" = velmora ] || fail "install folder holds: $(ls -A "$install")"
wait_exit 20
[ "$exit_code" -eq 0 ] || fail "the restarted process ended with $exit_code"
echo ok
