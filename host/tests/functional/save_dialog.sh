#!/usr/bin/env bash
# save_text_file through the real GTK Save dialog: titled "Guardar archivo",
# proposing the page's name in the Documents folder; the file holds exactly
# the page's text as UTF-8.
# Usage: save_dialog.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

documents=$work/Documentos
mkdir -p "$documents" "$XDG_CONFIG_HOME"
echo "XDG_DOCUMENTS_DIR=\"$documents\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"

start_launcher "$here/save_dialog.js"
wait_windows '^Guardar archivo$' 1 --onlyvisible
dialog=$(windows '^Guardar archivo$' --onlyvisible)
# The name field has the focus and the proposed name; Enter accepts. The
# dialog may not take keys until it has drawn itself: press again until
# the page reports.
deadline=$((SECONDS + 20))
until grep -q "^velmora-test: main saved" "$log"; do
  [ $SECONDS -lt $deadline ] || fail "the Save dialog did not accept"
  grep -q "^velmora-test: main save-error" "$log" && fail "save failed"
  sleep 1
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers Return
done
wait_log "main saved $documents/preguntas-ZBL.csv" 5
printf 'pregunta,respuesta\r\n¿Qué?,Sí — ñ\nfin' | cmp - "$documents/preguntas-ZBL.csv" ||
  fail "file bytes differ"
echo ok
