#!/usr/bin/env bash
# The update the launcher offers, from a package build: the program as the
# updater installs it, its minisign signature with the trusted comment the
# updater requires ("velmora <version> <platform>"), and the manifest entry.
# The secret key is the releaser's: VELMORA_SIGN_KEY names its file (minisign
# asks for its password); without it nothing is signed. VELMORA_RELEASE_URL is
# the address the program file will be published under.
# Usage: scripts/release.sh <package build folder>
set -euo pipefail
build=${1:?usage: scripts/release.sh <package build folder>}
platform=linux-x86_64
version=$("$build/velmora" --version)
out=$build/release
file=velmora-$version-$platform

if [ -z "${VELMORA_SIGN_KEY:-}" ]; then
  echo "release: sin VELMORA_SIGN_KEY no se firma el paquete de actualización (solo el .deb)"
  exit 0
fi
command -v minisign >/dev/null || { echo "release: falta minisign (apt install minisign)" >&2; exit 1; }
mkdir -p "$out"
cp "$build/velmora" "$out/$file"
strip "$out/$file"
rm -f "$out/$file.minisig"
minisign -S -s "$VELMORA_SIGN_KEY" -m "$out/$file" -x "$out/$file.minisig" -t "velmora $version $platform"
url=${VELMORA_RELEASE_URL:-https://velmora.app/descargas}/$file
signature=$(base64 -w0 "$out/$file.minisig")
cat >"$out/manifest-entry.json" <<JSON
{
  "version": "$version",
  "pub_date": "$(date -u +%Y-%m-%dT%H:%M:%SZ)",
  "platforms": {
    "$platform": { "url": "$url", "signature": "$signature" }
  }
}
JSON
echo "release: $out/$file, $out/$file.minisig, $out/manifest-entry.json"
