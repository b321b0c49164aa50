// The library asks to save a file; the test answers the Save dialog. Then
// the game panel's settings export the Fast Money questions through the
// same dialog ("Exportar CSV"); the page reports the path it was told.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;

  if (page === '/index.html') {
    const contents = 'pregunta,respuesta\r\n¿Qué?,Sí — ñ\nfin';
    let asked = false;
    const save = function () {
      if (document.visibilityState !== 'visible' || asked) return;
      asked = true;
      bridge.invoke('save_text_file', { name: 'preguntas-ZBL.csv', contents: contents })
        .then(function (path) { return log('saved ' + path); }, function (error) { return log('save-error ' + error); })
        .then(function () { return bridge.invoke('open_game', { id: 'zbl' }); });
    };
    // After the splash, as a user would.
    document.addEventListener('visibilitychange', save);
    save();
    return;
  }

  if (page !== '/games/zbl/control.html') return;

  function whenPanel(fn) {
    if (window.zblTest && document.getElementById('btnSettings')) fn();
    else setTimeout(function () { whenPanel(fn); }, 50);
  }

  whenPanel(function () {
    const toast = document.getElementById('toast');
    const box = document.getElementById('msgDlg');
    const told = 'Archivo guardado en: ';
    new MutationObserver(function () {
      if (toast.textContent.indexOf(told) === 0) log('saved ' + toast.textContent.slice(told.length));
    }).observe(toast, { childList: true, characterData: true, subtree: true });
    new MutationObserver(function () {
      if (!box.hidden) log('save-error ' + document.getElementById('msgText').textContent.replace(/\s+/g, ' '));
    }).observe(box, { attributes: true, attributeFilter: ['hidden'] });
    document.getElementById('btnSettings').click();
    document.getElementById('setFmExport').click();
    log('export asked');
  });
})();
