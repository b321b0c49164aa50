// Frame-rate probe of the broadcast benchmark (bench/broadcast-fps.bench.js).
// The native run injects it into every page through VELMORA_TEST_SCRIPT; the
// chromium runs add it to the panel and the broadcast pages. The same code
// measures both: the panel page directs (a round in play, keys pressed as
// events, the waiting screen), the broadcast page counts its animation
// frames. Results leave as "fps …" lines through test_log in the launcher,
// through the console elsewhere. Settings come in globalThis.__fpsConfig.
(function () {
  'use strict';
  const cfg = Object.assign({
    seconds: 6, actions: 300, cycles: 6, off: '', fullscreen: true, themes: false, themeSeconds: 4, strikeCycles: 2,
  }, globalThis.__fpsConfig || {});
  const bridge = window.velmora;
  const page = location.pathname;
  const now = () => performance.timeOrigin + performance.now();
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  function report(line) {
    if (bridge) return bridge.invoke('test_log', { line: 'fps ' + line });
    console.log('velmora-fps: ' + line);
    return Promise.resolve();
  }

  function pct(list, p) {
    const s = [...list].sort((a, b) => a - b);
    if (!s.length) return NaN;
    return s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))];
  }

  // Frame rate over sliding half-second windows inside each continuous run
  // of frames; frame times over every interval.
  function stats(runs) {
    const WINDOW = 500;
    const rates = [];
    const gaps = [];
    runs.forEach((ts) => {
      for (let i = 1; i < ts.length; i++) gaps.push(ts[i] - ts[i - 1]);
      let from = 0;
      for (let i = 0; i < ts.length; i++) {
        if (ts[i] - ts[0] < WINDOW) continue;
        while (ts[i] - ts[from] > WINDOW) from++;
        // a frame alone in its window (a stall of over half a second) counts by its own gap
        if (from === i) rates.push(1000 / (ts[i] - ts[i - 1]));
        else rates.push(((i - from) * 1000) / (ts[i] - ts[from]));
      }
    });
    return { frames: gaps.length, p50: pct(rates, 50), p5: pct(rates, 5), ft95: pct(gaps, 95) };
  }

  const channel = new BroadcastChannel('velmora-fps');
  const post = (m) => channel.postMessage(m);

  // ---- the library (native only): open the game, then step aside ----
  if (page === '/index.html' && bridge) {
    let opened = false;
    const open = () => {
      if (opened || document.visibilityState !== 'visible') return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' }).then(() => sleep(500)).then(() => bridge.window.close());
    };
    document.addEventListener('visibilitychange', open);
    open();
  }

  // ---- the broadcast: counts frames ----
  if (page === '/games/zbl/broadcast.html') {
    if (cfg.off) {
      const style = document.createElement('style');
      style.textContent = cfg.off;
      document.head.appendChild(style);
    }
    if (bridge && cfg.fullscreen) bridge.window.setFullscreen(true);
    let rec = null;
    let wasCounting = false;
    const loop = (t) => {
      const B = window.zblTest && window.zblTest.B;
      const counting = !!B && Object.keys(B.tweens).length > 0;
      if (rec) {
        if (rec.mode === 'all' || counting) {
          if (!rec.run) rec.runs.push((rec.run = []));
          rec.run.push(t);
        } else {
          rec.run = null;
        }
      }
      if (wasCounting && !counting) post({ type: 'counted' });
      wasCounting = counting;
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);

    // The stage's update is a module function, not a property to wrap: its
    // first step (the state taken) and its last (the count of updates
    // raised) are watched instead.
    let hooked = false;
    const hook = () => {
      const B = window.zblTest && window.zblTest.B;
      if (hooked || !B) return;
      hooked = true;
      let state = B.state;
      let updates = B.updates;
      let got = 0;
      Object.defineProperty(B, 'state', {
        configurable: true,
        enumerable: true,
        get: () => state,
        set(v) {
          got = now();
          state = v;
        },
      });
      Object.defineProperty(B, 'updates', {
        configurable: true,
        enumerable: true,
        get: () => updates,
        set(n) {
          updates = n;
          const arrived = got;
          requestAnimationFrame(() => post({ type: 'painted', got: arrived, at: now() }));
        },
      });
    };
    hook();
    document.addEventListener('DOMContentLoaded', hook);

    channel.onmessage = (ev) => {
      const m = ev.data;
      hook();
      if (m.cmd === 'ready?') {
        const B = window.zblTest && window.zblTest.B;
        const ok = B && B.updates > 0 && window.innerWidth === 1920 && window.innerHeight === 1080;
        post({ type: 'ready', ok: !!ok, size: window.innerWidth + 'x' + window.innerHeight });
      } else if (m.cmd === 'trivial') {
        // The ceiling: this window with its page emptied but for one CSS
        // animation (the stage's scripts still run, drawing nothing).
        let el = document.getElementById('fps-trivial');
        if (m.on && !el) {
          el = document.createElement('div');
          el.id = 'fps-trivial';
          el.innerHTML = '<style>body > :not(#fps-trivial) { display: none !important; } body { background: #000; }' +
            ' #fps-trivial i { position: fixed; left: 100px; top: 500px; width: 80px; height: 80px; background: #fd4;' +
            ' animation: fps-trivial 2s linear infinite alternate; }' +
            ' @keyframes fps-trivial { to { transform: translateX(1600px); } }</style><i></i>';
          document.body.appendChild(el);
        } else if (!m.on && el) {
          el.remove();
        }
        post({ type: 'trivial', on: !!m.on });
      } else if (m.cmd === 'start') {
        rec = { mode: m.mode, runs: [], run: null };
      } else if (m.cmd === 'stop') {
        const s = stats(rec ? rec.runs : []);
        rec = null;
        post(Object.assign({ type: 'stats', name: m.name }, s));
      }
    };
  }

  // ---- the panel: directs ----
  if (page === '/games/zbl/control.html') {
    const waiters = [];
    const painted = [];
    const arrived = [];
    channel.onmessage = (ev) => {
      const m = ev.data;
      if (m.type === 'painted') {
        painted.push(m.at);
        arrived.push(m.got);
      }
      waiters.slice().forEach((w) => {
        if (w.test(m)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.resolve(m);
        }
      });
    };
    const waitFor = (test, ms) => new Promise((resolve) => {
      const w = { test, resolve };
      waiters.push(w);
      setTimeout(() => {
        const at = waiters.indexOf(w);
        if (at >= 0) {
          waiters.splice(at, 1);
          resolve(null);
        }
      }, ms);
    });

    const KEYS = { Enter: 'Enter', Backspace: 'Backspace' };
    function press(code) {
      const key = KEYS[code] || (code.startsWith('Digit') ? code.slice(5) : code.slice(3).toLowerCase());
      const at = now();
      window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
      window.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true, cancelable: true }));
      return at;
    }
    // A key and the broadcast's first frame after the update it caused:
    // [key → repainted, key → update arrived].
    async function pressTimed(code) {
      const n = painted.length;
      const at = press(code);
      const m = await waitFor((x) => x.type === 'painted' && painted.length > n, 3000);
      return m ? [painted[n] - at, arrived[n] - at] : [NaN, NaN];
    }
    const pressPainted = (code) => pressTimed(code);

    // cfg.only: the screens to measure (every one when not set); the others
    // are passed by, the trivial page always measured.
    const want = (name) => !cfg.only || name.startsWith('trivial') || cfg.only.includes(name);
    async function measure(name, mode, body) {
      if (!want(name)) return;
      await report('begin ' + name);
      post({ cmd: 'start', mode });
      await body();
      const got = waitFor((m) => m.type === 'stats' && m.name === name, 5000);
      post({ cmd: 'stop', name });
      const s = await got;
      if (!s) return report(name + ' none');
      return report(name + ' frames=' + s.frames + ' p50=' + s.p50.toFixed(1) + ' p5=' + s.p5.toFixed(1) +
        ' ft95=' + s.ft95.toFixed(1));
    }

    async function direct() {
      if (bridge) bridge.invoke('open_broadcast', { id: 'zbl' });
      const deadline = Date.now() + 30000;
      let ready = null;
      while (Date.now() < deadline) {
        const got = waitFor((m) => m.type === 'ready', 500);
        post({ cmd: 'ready?' });
        ready = await got;
        if (ready && ready.ok) break;
        await sleep(300);
      }
      if (!ready || !ready.ok) return report('error broadcast not ready ' + (ready ? ready.size : 'silent'));
      await report('ready');
      await trivial('trivial');

      // Into a round: started, one face-off answer, control to team A, the question up.
      for (const code of ['Enter', 'Digit1', 'KeyA', 'KeyQ']) {
        await pressPainted(code);
        await sleep(300);
      }
      await sleep(2500);
      await measure('idle', 'all', () => sleep(cfg.seconds * 1000));

      // Counts: a reveal counts the pool up; an award by hand drains it
      // while the score counts up; two undos put the round back.
      await measure('counting', 'tweens', async () => {
        for (let i = 0; i < cfg.cycles; i++) {
          press('Digit4');
          await waitFor((m) => m.type === 'counted', 3000);
          await sleep(150);
          window.zblTest.panel.act('awardTo', 'A');
          await waitFor((m) => m.type === 'counted', 3000);
          await sleep(150);
          await pressPainted('Backspace');
          await pressPainted('Backspace');
          await sleep(150);
        }
      });

      // Key → repainted: reveals and undos (resets), the question on and off.
      const cycle = ['Digit2', 'Backspace', 'KeyQ', 'Digit3', 'Backspace', 'KeyQ'];
      const lat = [];
      for (let i = 0; i < (want('latency') ? cfg.actions : 0); i++) lat.push(await pressTimed(cycle[i % cycle.length]));
      const ok = lat.filter((v) => Number.isFinite(v[0]));
      const all = ok.map((v) => v[0]);
      const got = ok.map((v) => v[1]);
      await report('latency n=' + ok.length + ' p50=' + pct(all, 50).toFixed(1) + ' p95=' + pct(all, 95).toFixed(1) +
        ' max=' + (ok.length ? Math.max(...all) : NaN).toFixed(1) +
        ' arrive50=' + pct(got, 50).toFixed(1) + ' arrive95=' + pct(got, 95).toFixed(1));

      await sleep(1000);
      await pressPainted('KeyW');
      await sleep(2000);
      await measure('waiting', 'all', () => sleep(cfg.seconds * 1000));
      await pressPainted('KeyW');
      if (cfg.themes) await themeScreens();
      await trivial('trivial_end');
      await report('done');
    }

    // The trivial page's rate in this window, the ceiling of every figure.
    async function trivial(name) {
      const set = async (on) => {
        const got = waitFor((m) => m.type === 'trivial' && m.on === on, 3000);
        post({ cmd: 'trivial', on });
        await got;
        await sleep(800);
      };
      await set(true);
      await measure(name, 'all', () => sleep(cfg.seconds * 1000));
      await set(false);
    }

    // Every theme's board in play and waiting screen; the strike sequence up
    // to the steal; the winner screen with attract mode, its final up (with
    // confetti) and then away with the animated board.
    async function themeScreens() {
      const P = window.zblTest.panel;
      const { THEMES } = await import(new URL('/games/zbl/banks/themes.js', location.href).href);
      const secs = cfg.themeSeconds * 1000;
      for (const th of THEMES) {
        if (!want('play_' + th.id) && !want('waiting_' + th.id)) continue;
        P.chooseTheme(th.id);
        await sleep(1500);
        await measure('play_' + th.id, 'all', () => sleep(secs));
        await pressPainted('KeyW');
        await sleep(1500);
        await measure('waiting_' + th.id, 'all', () => sleep(secs));
        await pressPainted('KeyW');
      }
      P.chooseTheme('clasico');
      await sleep(1500);

      await measure('strikes', 'all', async () => {
        for (let i = 0; i < cfg.strikeCycles; i++) {
          for (let k = 0; k < 3; k++) {
            P.strike();
            await sleep(k < 2 ? 1600 : 4600);
          }
          for (let k = 0; k < 3; k++) await pressPainted('Backspace');
          await sleep(500);
        }
      });

      // The win banner over the board: a round given to a team, undone.
      await measure('banner', 'all', async () => {
        for (let i = 0; i < cfg.strikeCycles; i++) {
          P.act('awardTo', 'A');
          await sleep(4000);
          await pressPainted('Backspace');
          await sleep(600);
        }
      });

      // Fast Money with its clock running.
      if (want('fmclock')) {
        P.act('fmStart', { set: 0, team: 'A' });
        await sleep(4500);
        P.act('fmTimer', 'start');
        await sleep(300);
        await measure('fmclock', 'all', () => sleep(Math.min(secs, 6000)));
        P.act('fmTimer', 'pause');
        P.act('fmExit');
        await sleep(1500);
      }

      // The final screen with its confetti over the stage standing still.
      if (want('final')) {
        P.act('awardTo', 'A');
        P.act('endGame');
        await sleep(2500);
        await measure('final', 'all', () => sleep(Math.min(secs, 6000)));
        await pressPainted('Backspace');
        await pressPainted('Backspace');
        await sleep(1500);
      }

      P.cfg().attract = true;
      P.act('awardTo', 'A');
      P.act('endGame');
      const ended = performance.now();
      await sleep(1500);
      await measure('winner', 'all', () => sleep(Math.min(secs, 6500)));
      // the final screen's loop: away from 52 % to 94 % of 18 s after the game's end
      await sleep(Math.max(0, ended + 9600 - performance.now()));
      await measure('attractpost', 'all', () => sleep(Math.min(secs, 6000)));
      P.cfg().attract = false;
      await pressPainted('Backspace');
      await pressPainted('Backspace');
    }

    const begin = () => {
      if (!window.zblTest) return setTimeout(begin, 100);
      direct().catch((e) => report('error ' + e));
    };
    if (cfg.direct !== false) begin();
  }
})();
