// The network controls in the native panel: mandos_start from the panel
// window (port @PORT@, put in by mandos_native.sh), the mandos event heard by
// that window only, and the panel closing itself once a phone's press has
// been judged (the listener must stop with it).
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

  if (page === '/games/zbl/broadcast.html') {
    bridge.listen('mandos', function (e) { log('heard ' + e.type); });
    log('ready');
    return;
  }

  if (page !== '/games/zbl/control.html') return;

  bridge.listen('mandos', function (e) {
    if (e.type === 'phones') log('phones ' + e.phones.length);
    if (e.type === 'judged') {
      log('judged ' + e.first + ' ' + e.order.length).then(function () {
        setTimeout(function () { bridge.window.close(); }, 300);
      });
    }
  });
  const start = function () {
    bridge.invoke('mandos_start', { port: Number('@PORT@') }).then(function (v) {
      log('started ' + v.code + ' ' + v.url + ' qr ' + v.qr.size);
    }, function (e) { log('start failed ' + e); });
  };
  bridge.invoke('mandos_start', { port: 80 }).then(function () {
    log('started on a port below 1024');
  }, function (e) {
    log('refused ' + e);
    bridge.invoke('open_broadcast', { id: 'zbl' });
    setTimeout(start, 1500);
  });
})();
