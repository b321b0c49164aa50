// Key-to-screen probe of bench/key-latency.bench.js, injected into every page
// of the launcher (VELMORA_TEST_SCRIPT). The library opens the game; the
// panel brings a round into play and presses keys at moments it announces;
// the broadcast, full screen, says where answer 2's card is. Then the same
// window shows a trivial page whose one rectangle changes colour at each
// key, the reference. The bench watches the X screen at the card's place.
(function () {
  'use strict';
  const bridge = window.velmora;
  if (!bridge) return;
  const page = location.pathname;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const report = (line) => bridge.invoke('test_log', { line: 'lat ' + line });
  const channel = new BroadcastChannel('velmora-lat');
  const post = (m) => channel.postMessage(m);
  // Keys 707 ms apart: not a whole number of 60 Hz frames (700 ms is 42), so
  // they fall at every moment of a frame rather than at one, the same for
  // every key.
  const cfg = Object.assign({ keys: 60, period: 707, off: '' }, globalThis.__latConfig || {});

  if (page === '/index.html') {
    let opened = false;
    const open = () => {
      if (opened || document.visibilityState !== 'visible') return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' }).then(() => sleep(500)).then(() => bridge.window.close());
    };
    document.addEventListener('visibilitychange', open);
    open();
  }

  if (page === '/games/zbl/broadcast.html') {
    if (cfg.off) {
      const style = document.createElement('style');
      style.textContent = cfg.off;
      document.head.appendChild(style);
    }
    bridge.window.setFullscreen(true);
    // when each state arrives, and when the frame after it begins: the
    // broadcast's share of the way
    let hooked = false;
    const hook = () => {
      const B = window.zblTest && window.zblTest.B;
      if (hooked || !B) return;
      hooked = true;
      let state = B.state;
      let updates = B.updates;
      let done = 0; // when the update that set the state had run (it counts itself last)
      Object.defineProperty(B, 'updates', {
        configurable: true, enumerable: true, get: () => updates,
        set(v) { updates = v; done = Date.now(); },
      });
      Object.defineProperty(B, 'state', {
        configurable: true, enumerable: true, get: () => state,
        set(v) {
          state = v;
          const got = Date.now();
          requestAnimationFrame(() => post({ type: 'arrived', got, frame: Date.now(), done }));
        },
      });
    };
    document.addEventListener('DOMContentLoaded', hook);
    setTimeout(hook, 1000);
    channel.onmessage = (ev) => {
      const m = ev.data;
      if (m.cmd === 'where') {
        // over the panel: the X screen shows what is on top
        bridge.window.focus();
        const card = document.querySelector('#tiles .tile[data-n="2"]');
        const r = card ? card.getBoundingClientRect() : null;
        const full = window.innerWidth === screen.width && window.innerHeight === screen.height;
        // in CSS pixels of a window that fills the screen; the bench scales
        // them to the screen's (the view may be zoomed)
        post({ type: 'where', ok: !!(r && full && window.zblTest && window.zblTest.B.updates > 0),
          x: Math.round(r ? r.left : 0), y: Math.round(r ? r.top : 0),
          w: Math.round(r ? r.width : 0), h: Math.round(r ? r.height : 0), vw: innerWidth, size: innerWidth + 'x' + innerHeight });
      } else if (m.cmd === 'trivial') {
        const el = document.createElement('div');
        el.id = 'lat-trivial';
        el.innerHTML = '<style>body > :not(#lat-trivial) { display: none !important; } body { background: #000; }' +
          ' #lat-trivial i { position: fixed; background: #223; }</style><i></i>';
        const box = el.querySelector('i');
        Object.assign(box.style, { left: m.x + 'px', top: m.y + 'px', width: m.w + 'px', height: m.h + 'px' });
        document.body.appendChild(el);
        let lit = false;
        channel.onmessage = (e2) => {
          if (e2.data.cmd !== 'flip') return;
          lit = !lit;
          box.style.background = lit ? '#fd4' : '#223';
        };
        post({ type: 'trivial' });
      }
    };
  }

  if (page === '/games/zbl/control.html') {
    const waitFor = (type, ms) => new Promise((resolve) => {
      const on = (ev) => { if (ev.data.type === type) { channel.removeEventListener('message', on); resolve(ev.data); } };
      channel.addEventListener('message', on);
      setTimeout(() => { channel.removeEventListener('message', on); resolve(null); }, ms);
    });
    channel.addEventListener('message', (ev) => {
      if (ev.data.type === 'arrived') report('arrived ' + ev.data.got + ' ' + ev.data.frame + ' ' + ev.data.done);
    });
    const KEYS = { Enter: 'Enter', Backspace: 'Backspace' };
    const press = (code) => {
      const key = KEYS[code] || (code.startsWith('Digit') ? code.slice(5) : code.slice(3).toLowerCase());
      window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
      window.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true, cancelable: true }));
    };
    // keys at announced wall-clock moments; each reported as pressed
    async function series(name, code) {
      const t0 = Date.now() + 1500;
      await report('series ' + name + ' ' + t0 + ' ' + cfg.period + ' ' + cfg.keys);
      for (let i = 0; i < cfg.keys; i++) {
        await sleep(Math.max(0, t0 + i * cfg.period - Date.now() - 2));
        while (Date.now() < t0 + i * cfg.period) { /* the last ms: spin */ }
        const at = Date.now();
        press(code(i));
        await report('key ' + name + ' ' + i + ' ' + at);
      }
      await sleep(1200);
    }
    (async () => {
      await new Promise((r) => (document.readyState === 'complete' ? r() : addEventListener('load', r)));
      while (!window.zblTest) await sleep(100);
      bridge.invoke('open_broadcast', { id: 'zbl' });
      let where = null;
      for (let i = 0; i < 100 && !(where && where.ok); i++) {
        await sleep(300);
        const got = waitFor('where', 500);
        post({ cmd: 'where' });
        where = await got;
      }
      if (!where || !where.ok) return report('error broadcast not ready ' + JSON.stringify(where));
      // a round in play: started, a face-off answer, control to team A
      for (const code of ['Enter', 'Digit1', 'KeyA']) {
        press(code);
        await sleep(600);
      }
      await sleep(2500);
      // asked again: the stage takes the full screen's scale a little after the window does
      const again = waitFor('where', 1000);
      post({ cmd: 'where' });
      where = (await again) || where;
      await report('rect ' + where.x + ' ' + where.y + ' ' + where.w + ' ' + where.h + ' ' + where.vw);
      // answer 2 revealed, then undone, and again
      await series('game', (i) => (i % 2 ? 'Backspace' : 'Digit2'));
      const got = waitFor('trivial', 3000);
      post(Object.assign({ cmd: 'trivial' }, where));
      await got;
      // the reference: the same key's way to the same place, a colour flip
      window.addEventListener('keydown', (ev) => { ev.stopImmediatePropagation(); ev.preventDefault(); post({ cmd: 'flip' }); }, true);
      await sleep(1000);
      await series('trivial', () => 'KeyZ');
      await report('done');
    })().catch((e) => report('error ' + (e && e.message)));
  }
})();
