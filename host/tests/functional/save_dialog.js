// The library asks to save a file; the test answers the Save dialog.
(function () {
  'use strict';
  const bridge = window.velmora;
  if (location.pathname !== '/index.html') return;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const contents = 'pregunta,respuesta\r\n¿Qué?,Sí — ñ\nfin';
  let asked = false;
  function save() {
    if (document.visibilityState !== 'visible' || asked) return;
    asked = true;
    bridge.invoke('save_text_file', { name: 'preguntas-ZBL.csv', contents: contents })
      .then(function (path) { log('saved ' + path); }, function (error) { log('save-error ' + error); })
      .then(function () { return bridge.window.close(); });
  }
  // After the splash, as a user would.
  document.addEventListener('visibilitychange', save);
  save();
})();
