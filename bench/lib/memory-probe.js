// Page script of the memory benchmarks (bench/memory.bench.js,
// bench/memory-soak.bench.js). Injected into every page of the launcher
// through VELMORA_TEST_SCRIPT, or evaluated in chromium's pages. It walks the
// show and says "mem <phase>" at each point to measure, then holds still for
// cfg.hold ms while the benchmark reads the processes' memory:
//   library   the library shown (mode "library" ends here)
//   waiting   the panel and the full-screen broadcast up, waiting screen
//   round     one round played (reveals, strikes, the pool awarded)
//   game over the main game played, its final screen with confetti
//   fm        Fast Money: the first player's answers typed, the clock running
//   final     Fast Money played to its end (won), the final screen with confetti
//   soak N    every cfg.every random actions of cfg.soak (music on)
//   quiet S   S seconds after the soak's last action, the panel left alone
//             (cfg.quiet: the seconds), said cfg.hold * 0.6 ms early, the
//             benchmark's settling time
// Settings come in globalThis.__memConfig.
(function () {
  'use strict';
  const cfg = Object.assign({ mode: 'game', hold: 5000, soak: 0, every: 1000, pace: 40 }, globalThis.__memConfig || {});
  const bridge = window.velmora;
  const page = location.pathname;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const say = (line) => {
    if (bridge) return bridge.invoke('test_log', { line: 'mem ' + line });
    console.log('velmora-mem: ' + line);
    return Promise.resolve();
  };
  // Says a phase and waits while it is measured.
  const phase = (name) => say(name).then(() => sleep(cfg.hold));
  const channel = new BroadcastChannel('velmora-mem');
  // The soak's random actions: the same list for the same cfg.seed (mulberry32),
  // so that two builds can play the same show.
  let seed = (Number(cfg.seed) || Date.now()) >>> 0;
  const random = () => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };

  if (page === '/index.html' || page === '/') {
    let begun = false;
    const begin = () => {
      if (begun || document.visibilityState !== 'visible') return;
      begun = true;
      setTimeout(() => {
        phase('library').then(() => {
          if (cfg.mode === 'library') return say('done');
          if (bridge) return bridge.invoke('open_game', { id: 'zbl' });
          return undefined;
        });
      }, 1500);
    };
    document.addEventListener('visibilitychange', begin);
    begin();
  }

  if (page === '/games/zbl/broadcast.html') {
    if (bridge) bridge.window.setFullscreen(true);
    if (cfg.off) {
      // CSS added to the broadcast, to weigh one layer at a time
      const style = document.createElement('style');
      style.textContent = cfg.off;
      (document.head || document.documentElement).appendChild(style);
    }
    channel.onmessage = (ev) => {
      // what the page holds, beside the memory figures
      if (ev.data === 'count?') {
        const anims = document.getAnimations ? document.getAnimations().length : -1;
        channel.postMessage({ dom: document.getElementsByTagName('*').length, anims });
        return;
      }
      if (ev.data !== 'ready?') return;
      const B = window.zblTest && window.zblTest.B;
      if (B && B.updates > 0 && window.innerWidth === 1920 && window.innerHeight === 1080) channel.postMessage('ready');
    };
  }

  if (page !== '/games/zbl/control.html') return;

  const KEYS = { Enter: 'Enter', Backspace: 'Backspace' };
  function press(code) {
    const key = KEYS[code] || (code.startsWith('Digit') ? code.slice(5) : code.slice(3).toLowerCase());
    window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
    window.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true, cancelable: true }));
  }
  async function keys(list, gap) {
    for (const code of list) {
      press(code);
      await sleep(gap);
    }
  }

  async function broadcastUp() {
    if (bridge) bridge.invoke('open_broadcast', { id: 'zbl' });
    let up = false;
    channel.onmessage = (ev) => { if (ev.data === 'ready') up = true; };
    const deadline = Date.now() + 30000;
    while (!up && Date.now() < deadline) {
      channel.postMessage('ready?');
      await sleep(300);
    }
    return up;
  }

  // The broadcast's element and animation counts ("dom=… anims=…").
  function broadcastCount() {
    return new Promise((resolve) => {
      const done = (text) => {
        channel.removeEventListener('message', heard);
        resolve(text);
      };
      const heard = (ev) => { if (ev.data && ev.data.dom !== undefined) done('dom=' + ev.data.dom + ' anims=' + ev.data.anims); };
      channel.addEventListener('message', heard);
      channel.postMessage('count?');
      setTimeout(() => done('dom=? anims=?'), 2000);
    });
  }

  // One round: started, the face-off, control, the question, every answer
  // with a strike between, the pool to the team in control.
  async function round(P) {
    await keys(['Enter', 'Digit1', 'KeyA', 'KeyQ'], 700);
    await keys(['Digit2', 'KeyX', 'Digit3', 'Digit4', 'KeyX', 'Digit5', 'Digit6', 'Digit7', 'Digit8'], 900);
    P.act('awardTo', 'A');
    await sleep(3000);
  }

  // One player's turn: the clock started, an answer typed into each row
  // (answer `g` of each question, so the second player's do not repeat the
  // first's), the clock ended early, every row revealed (text, then points).
  async function fmTurn(P, g, atClock) {
    P.act('fmTimer', 'start');
    const qs = P.state().fm.qs;
    for (let row = 0; row < qs.length; row++) {
      const a = qs[row].a[Math.min(g, qs[row].a.length - 1)];
      P.act('fmSet', { row, t: a.t, g: Math.min(g, qs[row].a.length - 1) });
      await sleep(900);
    }
    if (atClock) await atClock();
    P.act('fmTimer', 'end');
    await sleep(1500);
    for (let k = 0; k < 2 * qs.length; k++) {
      P.act('fmReveal');
      await sleep(800);
    }
  }

  // Fast Money after the main game, for team A: both players' top answers,
  // which reach the goal.
  async function fastMoney(P) {
    P.act('fmStart', { set: 0, team: 'A' });
    await sleep(3500);
    await fmTurn(P, 0, () => phase('fm'));
    P.act('fmNext');
    await sleep(3000);
    await fmTurn(P, 1, null);
  }

  const RANDOM = [
    ['Digit1', 8], ['Digit2', 8], ['Digit3', 8], ['Digit4', 8], ['Digit5', 6], ['Digit6', 6], ['Digit7', 4], ['Digit8', 4],
    ['KeyX', 6], ['Digit0', 2], ['KeyA', 4], ['KeyB', 4], ['KeyQ', 5], ['KeyM', 3], ['Enter', 6], ['Backspace', 10],
    ['KeyD', 2], ['KeyT', 2], ['KeyW', 1], ['awardA', 2], ['awardB', 2], ['endGame', 0.3], ['theme', 0.3], ['cut', 1],
  ];
  const TOTAL = RANDOM.reduce((n, r) => n + r[1], 0);
  const THEMES = ['clasico', 'navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];
  function randomAction(P) {
    let at = random() * TOTAL;
    let pick = RANDOM[0][0];
    for (const [name, weight] of RANDOM) {
      at -= weight;
      if (at < 0) { pick = name; break; }
    }
    // only these actions, taken in turn (to find which one costs)
    if (cfg.only && cfg.only.length) pick = cfg.only[(randomAction.n = (randomAction.n || 0) + 1) % cfg.only.length];
    if (pick === 'awardA' || pick === 'awardB') P.act('awardTo', pick.slice(-1));
    else if (pick === 'endGame') P.act('endGame');
    else if (pick === 'cut') P.cutEffects();
    else if (pick === 'theme') P.chooseTheme(THEMES[Math.floor(random() * THEMES.length)]);
    else press(pick);
    return pick;
  }

  async function show(test) {
    const P = test.panel;
    const { mainAction } = await import(new URL('/games/zbl/rules/game.js', location.href).href);
    // code run in the panel first, to weigh one part at a time
    if (typeof globalThis.__memPanel === 'function') globalThis.__memPanel(test, P);
    if (!(await broadcastUp())) return say('error broadcast not ready');
    if (!P.state().waiting) P.act('setWaiting', true);
    await sleep(2500);
    await phase('waiting');
    await round(P);
    await phase('round');
    if (cfg.short) return say('done');
    if (cfg.soak > 0) {
      if (test.sound && test.sound.get && test.sound.get('music') === false) P.toggleAudio('music');
      for (let n = 1; n <= cfg.soak; n++) {
        const pick = randomAction(P);
        // the final screen and its confetti play out now and then
        await sleep(pick === 'endGame' ? 6000 : cfg.pace);
        if (P.state().phase === 'GAME_OVER' && random() < 0.5) press('Backspace');
        if (n % cfg.every === 0) await phase('soak ' + n + ' ' + (await broadcastCount()));
      }
      // what play left behind, and what a minute of quiet gives back
      const end = performance.now();
      for (const s of cfg.quiet || []) {
        const wait = end + s * 1000 - cfg.hold * 0.6 - performance.now();
        if (wait > 0) await sleep(wait);
        await say('quiet ' + s + ' ' + (await broadcastCount()));
      }
      return say('done');
    }
    for (let r = 0; r < 12 && mainAction(P.state()).action !== 'endGame'; r++) {
      if (P.state().mode === 'fm') break;
      await round(P);
    }
    P.act('endGame');
    await sleep(6000);
    await phase('game over');
    await fastMoney(P);
    if (P.state().fm.phase !== 'END') return say('error Fast Money did not end: ' + P.state().fm.phase);
    await sleep(6000);
    await phase('final');
    return say('done');
  }

  const begin = () => {
    if (!window.zblTest) return setTimeout(begin, 100);
    show(window.zblTest).catch((e) => say('error ' + e));
    return undefined;
  };
  begin();
})();
