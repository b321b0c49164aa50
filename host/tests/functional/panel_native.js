// The game panel in the native window. First run: a real key press unlocks
// the sound, then a stream of actions, until the test kills the launcher.
// Second run: the panel reports what it restored and what IndexedDB holds.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;
  const second = localStorage.getItem('velm.test.crash') === 'uno';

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

  function whenPanel(fn) {
    if (window.ZB && window.ZB.Panel) fn(window.ZB);
    else setTimeout(function () { whenPanel(fn); }, 50);
  }

  function idbSeq() {
    return new Promise(function (resolve) {
      const req = indexedDB.open('zbl-estado', 1);
      req.onerror = function () { resolve('none'); };
      req.onsuccess = function () {
        const get = req.result.transaction('estado').objectStore('estado').get('actual');
        get.onsuccess = function () { resolve(get.result ? get.result.seq : 'empty'); };
        get.onerror = function () { resolve('none'); };
      };
    });
  }

  whenPanel(function (ZB) {
    if (second) {
      const s = ZB.Panel.state();
      idbSeq().then(function (seq) {
        log('restored ' + s.teams.A.name + ' local ' + localStorage.getItem('zbl.stateSeq') + ' idb ' + seq);
        // the show's name, markup and all, becomes the window's title
        ZB.Brand.save({ name: '<b>Fiesta</b> & Co' });
        ZB.Panel.applyBrand();
        log('branded');
      });
      return;
    }
    localStorage.setItem('velm.test.crash', 'uno');
    window.addEventListener('keydown', function () {
      // the panel's own unlock ran before this handler
      setTimeout(function () {
        const S = ZB.Sound;
        const ctx = S.context();
        let played = 'ok';
        try { S.play('revelar'); } catch (e) { played = 'error ' + e; }
        log('sound ' + (ctx ? ctx.state : 'no-context') + ' unlocked ' + S.unlocked() + ' play ' + played).then(actions);
      }, 500);
    }, { once: true });
    log('panel ready');
  });

  let n = 0;
  function actions() {
    setInterval(function () {
      n += 1;
      window.ZB.Panel.act('setName', { team: 'A', name: 'n' + n });
      if (n % 10 === 0) log('acted ' + n);
    }, 20);
  }
})();
