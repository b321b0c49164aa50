// Pages whose web process the test kills: each counts its loads, reports
// the "view-recovered" event, and the library's notice. The library opens
// the panel once it has come back, and again (key "o") after the panel's
// process died; the panel then still answers over a broadcast channel.
(function () {
  'use strict';
  const bridge = window.velmora;
  const log = function (line) { return bridge.invoke('test_log', { line: line }); };
  const page = location.pathname;
  const channel = new BroadcastChannel('velmora-test-dead');
  const count = function (key) {
    const n = Number(localStorage.getItem(key) || 0) + 1;
    localStorage.setItem(key, String(n));
    return n;
  };

  if (page === '/index.html') {
    const loads = count('velm.test.libraryLoads');
    log('library-loaded ' + loads);
    bridge.listen('view-recovered', function (info) {
      log('library-recovered ' + JSON.stringify(info));
      setTimeout(function () {
        log('library-notice ' + document.getElementById('toast').textContent);
        // Time for the test to note the library's new web process first.
        setTimeout(function () {
          bridge.invoke('open_game', { id: 'zbl' }).then(function (v) { log('open-game ' + JSON.stringify(v)); });
        }, 2000);
      }, 100);
    });
    document.addEventListener('keydown', function (event) {
      if (event.key !== 'o') return;
      bridge.invoke('open_game', { id: 'zbl' }).then(function (v) {
        log('open-game-after-death ' + JSON.stringify(v));
        // Until the panel's page, loading again, answers.
        pinging = pinging || setInterval(function () { channel.postMessage('ping'); }, 300);
      });
    });
    let pinging = 0;
    channel.onmessage = function (event) {
      if (event.data !== 'pong' || !pinging) return;
      clearInterval(pinging);
      pinging = 0;
      log('panel-answers');
      // Time for the test to count the panel windows.
      setTimeout(function () {
        channel.postMessage('cierra');
        bridge.window.close();
      }, 2000);
    };
  }

  if (page === '/games/zbl/control.html') {
    log('panel-loaded ' + count('velm.test.panelLoads'));
    // the page's own host module, the instance the panel uses
    import(new URL('/games/zbl/host.js', location.href).href).then(function ({ host }) {
      host.onRecovered(function (info) { log('panel-recovered ' + JSON.stringify(info)); });
    });
    channel.onmessage = function (event) {
      if (event.data === 'ping') channel.postMessage('pong');
      if (event.data === 'cierra') bridge.window.close();
    };
  }
})();
