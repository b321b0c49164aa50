// The operator's sound folder in the native window. First run: nothing in
// the folder, every cue synthesized. Second run (a WAV put in the folder in
// between): the panel finds it for 'strike' and plays it after a real key
// press; names outside the folder's list are not served from it.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  const page = location.pathname;
  const second = localStorage.getItem('velm.test.sonidos') === 'uno';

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

  const played = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    played.push(this);
    return play.call(this);
  };
  const sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  async function until(cond, ms) {
    for (let waited = 0; !cond() && waited < ms; waited += 100) await sleep(100);
    return cond();
  }
  // the content type it comes back with, and whether a system file leaked
  async function served(path) {
    const res = await fetch(path, { cache: 'no-store' });
    const text = await res.text();
    return (res.headers.get('content-type') || 'none').split(';')[0] + (text.includes('root:') ? '+leaked' : '');
  }

  async function run() {
    await until(function () { return window.zblTest && window.zblTest.sound; }, 10000);
    const S = window.zblTest.sound;
    if (!second) {
      localStorage.setItem('velm.test.sonidos', 'uno');
      await sleep(3000); // the probing of the common folder has ended by then
      log('first ' + S.sourceOf('strike').kind + ' ' + S.replaced().length);
      return;
    }
    await until(function () { return S.replaced().includes('strike'); }, 15000);
    const src = S.sourceOf('strike');
    log('found ' + S.replaced().join(',') + ' ' + src.kind + ' ' + src.scope + ' ' + src.name);
    const names = ['sonidos/..%2f..%2f..%2f..%2f..%2fetc%2fpasswd', 'sonidos/../../../../etc/passwd', 'sonidos/aplausos.wav', 'sonidos/strike.wav'];
    const types = [];
    for (const n of names) types.push(await served(n));
    log('served ' + types.join(' '));
    window.addEventListener('keydown', function () {
      // the panel's own unlock ran before this handler
      setTimeout(async function () {
        S.play('strike');
        const el = played[0];
        if (!el) {
          log('played none unlocked ' + S.unlocked());
          return;
        }
        const ended = await until(function () { return el.ended; }, 5000);
        log('played ' + el.src.slice(0, 5) + ' ' + el.duration.toFixed(2) + ' ' + (ended ? 'ended' : 'running') +
          ' volume ' + el.volume.toFixed(2));
        // the same recording uploaded for the track the panel plays now:
        // stored in IndexedDB, then looping at full level
        await until(function () { return !!S.playing(); }, 5000);
        const cue = S.playing() ? S.playing().cue : 'tema';
        const bytes = await (await fetch('sonidos/strike.wav')).blob();
        let result;
        try {
          result = await S.upload('musica-' + cue, '*', new File([bytes], cue + '.wav', { type: 'audio/wav' }));
        } catch (e) {
          result = e.message;
        }
        const track = function () { return S.playing() && S.playing().key; };
        await until(function () { return /^file:blob:/.test(track() || ''); }, 5000);
        const music = played[played.length - 1];
        await sleep(1500);
        log('uploaded ' + result + ' ' + S.uploadsList().length + ' ' + (track() || 'none').slice(0, 10) + ' loop ' + music.loop +
          ' volume ' + music.volume.toFixed(2) + ' paused ' + music.paused);
      }, 500);
    }, { once: true });
    log('ready');
  }
  run();
})();
