// First run: the library stores a value and opens the panel; the panel reads
// the value and answers over a broadcast channel; then both windows close.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;
  log('loaded ' + page);
  const channel = new BroadcastChannel('velmora-test');

  if (page === '/index.html') {
    localStorage.setItem('velm.test.run', 'uno');
    channel.onmessage = function (event) {
      log('bc ' + event.data);
      if (event.data !== 'desde-panel') return;
      bridge.invoke('open_game', { id: 'zbl' }).then(function (value) {
        log('open-game-again ' + JSON.stringify(value));
        channel.postMessage('cierra');
        return bridge.window.close();
      });
    };
    let opened = false;
    function whenShown() {
      if (document.visibilityState !== 'visible' || opened) return;
      opened = true;
      log('main-visible');
      // Time for the test to look at the library before the panel covers it.
      setTimeout(function () {
        bridge.invoke('open_game', { id: 'zbl' }).then(function (value) {
          log('open-game ' + JSON.stringify(value));
        }, function (error) {
          log('open-game-error ' + error);
        });
      }, 3000);
    }
    document.addEventListener('visibilitychange', whenShown);
    whenShown();
  }

  if (page === '/games/zbl/control.html') {
    log('panel-storage ' + localStorage.getItem('velm.test.run'));
    bridge.invoke('open_broadcast', { id: 'zbl' }).then(function (value) {
      log('open-broadcast ' + JSON.stringify(value));
    }, function (error) {
      log('open-broadcast-error ' + error);
    });
    // Page zoom narrows the layout viewport inside an unchanged window;
    // resizing the window leaves the ratio alone. Back at 100 after a zoom,
    // the test has looked at the panel: the windows may close.
    let zoom = 100;
    let zoomed = false;
    window.addEventListener('resize', function () {
      const now = Math.round((outerWidth / innerWidth) * 100);
      if (now === zoom) return;
      zoom = now;
      log('panel-zoom ' + now);
      if (now !== 100) {
        zoomed = true;
      } else if (zoomed) {
        zoomed = false;
        channel.postMessage('desde-panel');
      }
    });
    channel.onmessage = function (event) {
      if (event.data !== 'cierra') return;
      // The library is closing or gone; this window still answers.
      setTimeout(function () {
        log('panel-alive').then(function () { bridge.window.close(); });
      }, 2500);
    };
  }

  if (page === '/games/zbl/broadcast.html') {
    channel.onmessage = function (event) {
      if (event.data === 'cierra') bridge.window.close();
    };
  }
})();
