// Two monitors: the library opens the game, the panel opens its broadcast at
// once and again at each F8, and logs where the host says it is and the
// game as it changes.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;

  if (page === '/index.html') {
    let opened = false;
    const whenShown = function () {
      if (document.visibilityState !== 'visible' || opened) return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' });
    };
    document.addEventListener('visibilitychange', whenShown);
    whenShown();
  }

  if (page === '/games/zbl/control.html') {
    let opens = 0;
    const open = function () {
      bridge.invoke('open_broadcast', { id: 'zbl' }).then(function () {
        opens += 1;
        log('opened ' + opens);
      }, function (error) {
        log('open-error ' + error);
      });
    };
    // Offered the projector, the operator takes it.
    let sent = false;
    bridge.listen('window-placement', function (where) {
      log('placement ' + JSON.stringify(where));
      if (!where.offer || sent) return;
      sent = true;
      setTimeout(function () {
        const button = document.getElementById('btnProjector');
        log('send-to-projector shown ' + !button.hidden);
        button.click();
      }, 300);
    });
    // The game as the panel has it, each time it changes.
    let last = '';
    setInterval(function () {
      const t = window.zblTest;
      if (!t) return;
      const s = t.panel.state();
      const now = 'game waiting ' + s.waiting + ' phase ' + s.phase;
      if (now !== last) log(now);
      last = now;
    }, 200);
    window.addEventListener('keydown', function (event) {
      if (event.key === 'F8') open();
      if (event.key === 'F9') document.getElementById('btnCheck').click();
    }, true);
    open();
  }

  if (page === '/games/zbl/broadcast.html') {
    log('loaded');
    // the test card, as it comes and goes
    let card = false;
    setInterval(function () {
      const el = document.getElementById('testCard');
      const now = !!el && !el.hidden;
      if (now !== card) log('testcard ' + (now ? 'shown ' + innerWidth + 'x' + innerHeight : 'hidden'));
      card = now;
    }, 200);
  }
})();
