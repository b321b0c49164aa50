#!/usr/bin/env bash
# Installs what a step needs: Debian packages (only those missing, so a second
# run is quick) and the npm tree from the lock file.
#   scripts/setup.sh run       building and running the program
#   scripts/setup.sh test      … and running every test
#   scripts/setup.sh package   … and building the Debian package
# Needs root or sudo when a package is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-run}

run_packages=(
  build-essential cmake pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev nlohmann-json3-dev libcpp-httplib-dev
  libcurl4-openssl-dev libsodium-dev zlib1g-dev librsvg2-bin imagemagick fonts-noto-color-emoji fonts-dejavu-core
  libwebsockets-dev libqrencode-dev
)
# Each entry: the names a distribution may give the same thing, first found wins.
test_packages=(
  clang-format libgtest-dev minisign openssl "chromium chromium-browser" xvfb xauth xdotool dbus dbus-x11
  openbox x11-utils x11-xserver-utils xserver-xorg-video-dummy sox desktop-file-utils
  "appstream appstream-util"
)
package_packages=(dpkg-dev file)

case "$mode" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  *) echo "setup: modo desconocido: $mode (run, test o package)" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
known() { apt-cache show "$1" >/dev/null 2>&1; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
updated=
apt_update() {
  [ -n "$updated" ] && return
  "${sudo_cmd[@]}" apt-get update -q
  updated=1
}

missing=()
for entry in "${wanted[@]}"; do
  read -r -a names <<<"$entry"
  have=
  for n in "${names[@]}"; do installed "$n" && have=1 && break; done
  [ -n "$have" ] && continue
  if [ ${#names[@]} -eq 1 ]; then
    missing+=("${names[0]}")
    continue
  fi
  # a choice of names: the first this distribution knows
  known "${names[0]}" || apt_update
  pick=
  for n in "${names[@]}"; do known "$n" && pick=$n && break; done
  if [ -z "$pick" ]; then
    echo "setup: ninguno de estos paquetes existe aquí: ${names[*]}" >&2
    exit 1
  fi
  missing+=("$pick")
done
# Node may come from another apt source whose nodejs bundles npm; Debian's npm
# package would conflict with it, so ask for Node only when it is absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup ($mode): installing ${missing[*]}"
  apt_update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests need Node 20 or newer (the browser tests' runner does).
if [ "$mode" = test ]; then
  major=$(node -p 'process.versions.node.split(".")[0]')
  if [ "$major" -lt 20 ]; then
    echo "setup: las pruebas necesitan Node 20 o más nuevo (aquí hay $(node --version)): instala nodejs 20 desde NodeSource o nvm y vuelve a correr make test" >&2
    exit 1
  fi
fi

# npm ci only when the lock file changed since the last install. The build
# takes its fonts from the npm tree; no browser is ever downloaded.
stamp=node_modules/.velmora-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
