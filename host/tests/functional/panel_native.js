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

  // the page's modules run after this script: their test handle comes later
  function whenPanel(fn) {
    if (window.zblTest) fn(window.zblTest);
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

  whenPanel(function (test) {
    if (second) {
      const s = test.panel.state();
      const brand = import(new URL('/games/zbl/banks/brand.js', location.href).href);
      Promise.all([idbSeq(), brand]).then(function ([seq, { Brand }]) {
        log('restored ' + s.teams.A.name + ' local ' + localStorage.getItem('zbl.stateSeq') + ' idb ' + seq);
        // the show's name, markup and all, becomes the window's title
        Brand.save({ name: '<b>Fiesta</b> & Co' });
        test.panel.applyBrand();
        log('branded');
      });
      return;
    }
    localStorage.setItem('velm.test.crash', 'uno');
    window.addEventListener('keydown', function () {
      // the panel's own unlock ran before this handler
      setTimeout(function () {
        const S = test.sound;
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
      window.zblTest.panel.act('setName', { team: 'A', name: 'n' + n });
      if (n % 10 === 0) log('acted ' + n);
    }, 20);
  }
})();
