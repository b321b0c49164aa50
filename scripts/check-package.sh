#!/usr/bin/env bash
# The Debian package as a user gets it: its desktop entry and software-centre
# record validate, apt installs it with what it needs, the installed program
# answers --version and --help and paints its library on a display, and
# removing it leaves the user's data. Needs root or sudo (it installs).
# Usage: scripts/check-package.sh [package build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
deb=$(ls "$build"/velmora_*_*.deb | head -1)
fail() { echo "check-package: $*" >&2; exit 1; }
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate host/packaging/com.velmora.launcher.desktop
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$build/packaging/com.velmora.launcher.metainfo.xml"
fi

echo "check-package: installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "./$deb"
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q velmora >/dev/null || true' EXIT
installed=/usr/bin/velmora
[ "$("$installed" --version)" = "$(dpkg-deb -f "$deb" Version)" ] || fail "--version is not the package's"
"$installed" --help | head -1 | grep -q '^uso: velmora' || fail "--help"

# The installed program on a display: the library window shows a picture,
# not a plain colour. The user's data folder is made there.
data=$(mktemp -d /tmp/velmora-package.XXXXXX)
export XDG_DATA_HOME=$data
scripts/xvfb-run.sh bash -c '
  "$0" >/tmp/velmora-package-run.log 2>&1 &
  pid=$!
  shot=$1/library.png
  for _ in $(seq 150); do
    w=$(xdotool search --onlyvisible --name "^Velmora$" 2>/dev/null | tail -1) || true
    if [ -n "$w" ] && import -window root "$shot" 2>/dev/null; then
      sd=$(convert "$shot" -colorspace Gray -format "%[fx:standard_deviation]" info:)
      if awk -v s="$sd" "BEGIN { exit !(s > 0.05) }"; then kill $pid; exit 0; fi
    fi
    sleep 0.2
  done
  kill $pid 2>/dev/null
  echo "check-package: no library painted" >&2
  cat /tmp/velmora-package-run.log >&2
  exit 1
' "$installed" "$data"
[ -d "$data/com.velmora.launcher" ] || fail "the program made no data folder"

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q velmora
trap - EXIT
[ ! -e "$installed" ] || fail "the program is still there after removal"
[ -d "$data/com.velmora.launcher" ] || fail "removing the package took the user's data"
rm -rf "$data"
echo "check-package: ok"
