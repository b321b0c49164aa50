#!/usr/bin/env bash
# save_text_file through the real GTK Save dialog: titled "Guardar archivo",
# proposing the page's name in the Documents folder; the file holds exactly
# the page's text as UTF-8. Then the game panel's "Exportar CSV" (Fast Money
# questions, in the settings dialog) through the same dialog: the proposed
# name, and exactly the bytes of the built-in questions' export.
# Usage: save_dialog.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

documents=$work/Documentos
mkdir -p "$documents" "$XDG_CONFIG_HOME"
echo "XDG_DOCUMENTS_DIR=\"$documents\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"

start_launcher "$here/save_dialog.js"

# accept <log tag>: answers the visible Save dialog with Enter (the
# name field has the focus and the proposed name). The dialog may not take
# keys until it has drawn itself: press again until the page reports.
accept() {
  wait_windows '^Guardar archivo$' 1 --onlyvisible
  local dialog
  dialog=$(windows '^Guardar archivo$' --onlyvisible)
  local deadline=$((SECONDS + 20))
  until grep -q "^velmora-test: $1 saved" "$log"; do
    [ $SECONDS -lt $deadline ] || fail "the Save dialog did not accept ($1)"
    grep -q "^velmora-test: $1 save-error" "$log" && fail "save failed ($1)"
    sleep 1
    timeout 3 xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
  done
}

accept main
wait_log "main saved $documents/preguntas-ZBL.csv" 5
printf 'pregunta,respuesta\r\n¿Qué?,Sí — ñ\nfin' | cmp - "$documents/preguntas-ZBL.csv" ||
  fail "file bytes differ"

wait_log 'zbl-panel export asked' 30
accept zbl-panel
wait_log "zbl-panel saved $documents/dinero-rapido-ZBL.csv" 5
cmp "$here/../../../tests/fixtures/csv/builtin-fm-export.csv" "$documents/dinero-rapido-ZBL.csv" ||
  fail "exported bytes differ"
echo ok
