// The network controls from the game panel in the native window: the
// setting on (given before the page starts) opens the phones' listener
// through the bridge, a buzzer key presses for its team through the same
// judgement, the result reaches the panel as the bridge's event, and the
// panel's window closing stops the listener. The port comes from the test.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;

  if (page === '/index.html') {
    let opened = false;
    const open = function () {
      if (document.visibilityState !== 'visible' || opened) return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' });
    };
    document.addEventListener('visibilitychange', open);
    open();
  }
  if (page !== '/games/zbl/control.html') return;

  // (the test writes its port over the mark)
  const port = Number('__PORT__');
  localStorage.setItem('zbl.config', JSON.stringify({
    teamNames: ['Leones', 'Tigres'], mandos: true, mandosPort: port, buzzKeyA: 'KeyZ',
  }));

  function text(id) {
    const el = document.getElementById(id);
    return el ? el.textContent : '';
  }
  let said = '';
  function watch() {
    const code = text('mandosCode');
    if (code && said === '') {
      said = 'code';
      log('mandos ' + code + ' ' + text('mandosUrl') + ' secret ' + text('mandosSecret').length);
    }
    const result = text('mandosResult');
    if (said === 'code' && result.indexOf('primero') >= 0) {
      said = 'judged';
      log('judged ' + result + ' control ' + String(window.zblTest.panel.state().control));
    }
    const error = text('mandosError');
    if (error && said !== 'error') {
      said = 'error';
      log('mandos error ' + error);
    }
    setTimeout(watch, 100);
  }
  watch();
})();
