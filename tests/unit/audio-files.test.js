'use strict';
// Recorded sounds in the sound engine: the order in which uploads, folder
// files and synthesized sounds win, probing the folders, the file player
// (copies, volumes, fades, the music file's duck factor) and the uploads'
// flow, on a stand-in for media elements and for the uploads' database.
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers } = require('./helpers/fake-audio');
const { plain } = require('./helpers/load');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const { SOUND_ALIAS } = require('../../games/zbl/audio/sfx.js');
const { soundReplacedNote, soundSource } = require('../../games/zbl/audio/sources.js');
const flush = () => new Promise((r) => setImmediate(r));
const near = (a, b) => Math.abs(a - b) < 1e-9;

// Media elements that only remember what was asked of them.
function fakeMedia(present = [], tooLarge = [], slowReady = false) {
  const m = { asked: [], copies: [], released: [], made: 0, readyOrder: [], most: 0 };
  let loading = 0;
  const element = (entry) => ({
    entry, volume: 1, loop: false, paused: true, plays: 0,
    play() { this.paused = false; this.plays += 1; return Promise.resolve(); },
    pause() { this.paused = true; },
  });
  m.load = async (address) => {
    m.asked.push(address);
    if (tooLarge.includes(address)) return { tooLarge: true };
    return present.includes(address) ? { address, url: 'blob:' + address } : null;
  };
  m.ready = async (blob) => {
    m.readyOrder.push(blob);
    if (slowReady) {
      loading += 1;
      m.most = Math.max(m.most, loading);
      await new Promise((r) => setImmediate(r));
      loading -= 1;
    }
    if (blob.fails) throw Object.assign(new Error(blob.fails), { reason: blob.fails });
    m.made += 1;
    const url = 'blob:upload-' + m.made;
    return { address: url, url };
  };
  m.copy = (entry) => {
    const el = element(entry);
    m.copies.push(el);
    return el;
  };
  m.release = (entry) => m.released.push(entry.url);
  return m;
}

function fakeStore(records = [], { failPut } = {}) {
  const data = new Map(records.map((r) => [r.key, r]));
  return {
    data,
    all: async () => [...data.values()],
    put: async (r) => {
      if (failPut) throw new Error('Error al guardar');
      data.set(r.key, r);
    },
    remove: async (key) => { data.delete(key); },
  };
}

const file = (name, size = 1000, extra = {}) => ({ name, size, type: 'audio/wav', ...extra });

// A running engine whose wall clock, audio clock and timers move together.
async function rig({ present = [], tooLarge = [], records = [], failPut, unlock = true, slowReady = false } = {}) {
  const ctx = new FakeAudioContext({ sampleRate: 8000, state: 'running' });
  const timers = fakeTimers();
  const env = { clock: 0 };
  const media = fakeMedia(present, tooLarge, slowReady);
  const store = fakeStore(records, { failPut });
  const S = createSound({
    context: ctx, storage: null, timer: timers.timer, random: prng(3).next, now: () => env.clock, media, uploads: store,
  });
  if (unlock) S.unlock();
  env.advance = (ms) => {
    for (let done = 0; done < ms - 1e-9; done += 5) {
      env.clock += 5;
      ctx.currentTime = env.clock / 1000;
      timers.run(5);
    }
  };
  await flush();
  return { ctx, S, media, store, timers, env };
}
const source = (S, id) => plain(S.sourceOf(id));

test('the 35 replaceable ids: every effect cue, then the five music tracks', async () => {
  const { S } = await rig();
  const music = ['musica-tema', 'musica-espera', 'musica-fondo', 'musica-suspenso', 'musica-victoria'];
  const ids = plain(S.ids());
  assert.deepEqual(ids.slice(0, 30).sort(), Object.keys(S.kit.SFX).sort());
  assert.deepEqual(ids.slice(30), music);
  assert.equal(S.ids().length, 35);
  S.ids().length = 0;
  assert.equal(S.ids().length, 35, 'a copy each time');
  assert.equal(S.MAX_UPLOAD, 20971520);
});

test('which sound a cue takes: uploads, then the theme folder, the kit, the common folder, the default', () => {
  const kits = { navidad: ['revelar', 'musica-fondo'], clasico: [] };
  const up = (...keys) => Object.fromEntries(keys.map((k) => [k, { name: k.replace('/', '-') + '.mp3' }]));
  const fl = (...keys) => Object.fromEntries(keys.map((k) => [k, { name: k.split('/').pop() + '.wav' }]));
  const cases = [
    // [what, id, theme, uploads, files, expected kind, scope, name]
    ['common file under a theme whose kit lacks the cue', 'strike', 'navidad', {}, fl('strike'), 'carpeta', '*', 'strike.wav'],
    ['the kit beats a common file', 'revelar', 'navidad', {}, fl('revelar'), 'tema', 'navidad', null],
    ['the theme folder beats the kit', 'revelar', 'navidad', {}, fl('revelar', 'navidad/revelar'), 'carpeta', 'navidad', 'revelar.wav'],
    ['another theme\'s folder does not count', 'strike', 'retro', {}, fl('navidad/strike'), 'generado', null, null],
    ['an all-themes upload beats the theme folder', 'strike', 'navidad', up('*/strike'), fl('navidad/strike'), 'subido', '*', '*-strike.mp3'],
    ['a theme upload beats an all-themes upload', 'strike', 'navidad', up('*/strike', 'navidad/strike'), {}, 'subido', 'navidad', 'navidad-strike.mp3'],
    ['another theme\'s upload does not count', 'strike', 'retro', up('navidad/strike'), {}, 'generado', null, null],
    ['the kit\'s track beats a common music file', 'musica-fondo', 'navidad', {}, fl('musica-fondo'), 'tema', 'navidad', null],
    ['nothing at all', 'cara', 'clasico', {}, {}, 'generado', null, null],
  ];
  for (const [what, id, theme, uploads, files, kind, scope, name] of cases) {
    const kitHas = (x) => (kits[theme] || []).includes(x);
    const s = soundSource(id, theme, { uploads, files, kitHas, alias: SOUND_ALIAS });
    assert.deepEqual([s.kind, s.scope, s.name], [kind, scope, name], what);
  }
  // the alias stands in only while the cue has nothing of its own
  const alias = SOUND_ALIAS;
  assert.deepEqual(plain(soundSource('especificar', 'clasico', { alias })),
    { kind: 'igual', scope: null, name: null, of: 'repetida', key: null });
  for (const own of [{ uploads: up('*/especificar') }, { files: fl('especificar') }, { kitHas: (x) => x === 'especificar' }]) {
    assert.notEqual(soundSource('especificar', 'clasico', { alias, ...own }).kind, 'igual', JSON.stringify(Object.keys(own)));
  }
});

test('probing: each id once in the common folder at start, mp3 before wav, ogg and m4a; a theme folder once, at its first switch', async () => {
  const { S, media } = await rig({
    present: ['sonidos/strike.mp3', 'sonidos/strike.wav', 'sonidos/revelar.wav', 'sonidos/cara.m4a',
      'sonidos/navidad/revelar.wav', 'sonidos/retro/strike.ogg'],
  });
  const asked = (prefix) => media.asked.filter((a) => a.startsWith(prefix) && !a.slice(prefix.length).includes('/'));
  assert.equal(asked('sonidos/').length, 35 * 4 - 3 - 2, 'every name until the first that loads');
  assert.deepEqual(asked('sonidos/').filter((a) => a.includes('/strike.')), ['sonidos/strike.mp3']);
  assert.deepEqual(asked('sonidos/').filter((a) => a.includes('/revelar.')), ['sonidos/revelar.mp3', 'sonidos/revelar.wav']);
  assert.deepEqual(source(S, 'strike'), { kind: 'carpeta', scope: '*', name: 'strike.mp3', of: null });
  assert.deepEqual(plain(S.replaced()), ['revelar', 'strike', 'cara']);
  assert.equal(asked('sonidos/navidad/').length, 0, 'no theme folder before its theme');

  S.setTheme('navidad');
  await flush();
  assert.equal(asked('sonidos/navidad/').length, 35 * 4 - 2);
  // Navidad's kit has its own revelar: the common file gives way to it, the
  // Navidad folder's file comes first; strike has no Navidad version
  assert.deepEqual(source(S, 'revelar'), { kind: 'carpeta', scope: 'navidad', name: 'revelar.wav', of: null });
  assert.deepEqual(source(S, 'strike'), { kind: 'carpeta', scope: '*', name: 'strike.mp3', of: null });
  assert.deepEqual(plain(S.replaced()), ['revelar', 'strike', 'cara', 'navidad/revelar']);
  S.setTheme('retro');
  S.setTheme('navidad');
  S.setTheme('clasico');
  await flush();
  assert.equal(asked('sonidos/navidad/').length, 35 * 4 - 2, 'once per window');
  assert.equal(asked('sonidos/clasico/').length, 0, 'the classic theme uses the common folder');
  assert.deepEqual(plain(S.replaced()), ['revelar', 'strike', 'cara']);
});

test('a folder file the host refuses for its size is named in the audio card; the next extension is tried', async () => {
  const { S } = await rig({
    present: ['sonidos/strike.wav', 'sonidos/navidad/revelar.ogg'],
    tooLarge: ['sonidos/strike.mp3', 'sonidos/musica-tema.wav', 'sonidos/navidad/revelar.mp3'],
  });
  await flush();
  assert.equal(S.sourceOf('strike').name, 'strike.wav');
  assert.equal(S.sourceOf('musica-tema').kind, 'generado');
  assert.deepEqual(plain(S.tooLarge()), ['strike.mp3', 'musica-tema.wav']);
  S.setTheme('navidad');
  await flush();
  await flush();
  assert.deepEqual(plain(S.tooLarge()), ['navidad/revelar.mp3', 'strike.mp3', 'musica-tema.wav']);
  assert.equal(S.sourceOf('revelar').name, 'revelar.ogg');
  S.setTheme('clasico');
  assert.equal(soundReplacedNote(plain(S.replaced()), 0, plain(S.tooLarge())),
    'Usando archivos de sonidos/: strike. No se usan por pesar más de 64 MB: strike.mp3, musica-tema.wav.');
  assert.equal(soundReplacedNote([], 2, ['x.wav']), '2 sonido(s) propio(s) subidos desde Personalizar. No se usan por pesar más de 64 MB: x.wav.');
});

test('the Navidad kit\'s revelar wins over a common revelar.wav unless the Navidad folder has one', async () => {
  const { S } = await rig({ present: ['sonidos/revelar.wav', 'sonidos/strike.wav'] });
  S.setTheme('navidad');
  await flush();
  assert.deepEqual([source(S, 'revelar').kind, source(S, 'strike').kind], ['tema', 'carpeta']);
  const { S: S2 } = await rig({ present: ['sonidos/revelar.wav', 'sonidos/navidad/revelar.wav'] });
  S2.setTheme('navidad');
  await flush();
  assert.deepEqual(source(S2, 'revelar'), { kind: 'carpeta', scope: 'navidad', name: 'revelar.wav', of: null });
});

test('an effect file: a fresh copy per play at master volume × 0.9, the music still ducked; CORTAR EFECTOS pauses them all', async () => {
  const { ctx, S, media } = await rig({ present: ['sonidos/strike.wav'] });
  const duckGain = ctx.nodes.find((n) => n.kind === 'compressor').ins[0].ins.find((n) => n.gain.value === 1).gain;
  const before = ctx.nodes.length;
  S.play('strike');
  S.play('strike');
  assert.equal(media.copies.length, 2, 'overlapping copies');
  for (const el of media.copies) assert.deepEqual([near(el.volume, 0.8 * 0.9), el.paused, el.entry.address], [true, false, 'sonidos/strike.wav']);
  assert.ok(!ctx.nodes.slice(before).some((n) => n.kind === 'oscillator'), 'no synthesized voice');
  assert.ok(duckGain.events.some((e) => e.op === 'lin' && near(e.v, 0.35)), 'the duck table still applies');
  S.stopEffects();
  assert.ok(media.copies.every((el) => el.paused));
  S.setVolume(1);
  S.play('strike');
  assert.equal(media.copies[2].volume, 0.9);
  S.setEnabled('sfx', false);
  S.play('strike');
  assert.equal(media.copies.length, 3, 'EFECTOS OFF: nothing');
  const marks = duckGain.events.length;
  assert.equal(S.preview('strike'), true, 'a preview plays with the effects off');
  assert.equal(media.copies.length, 4);
  assert.equal(duckGain.events.length, marks, 'and does not duck');
});

test('a music file loops, fades in by 0.05 every 50 ms, takes the duck factor and the volume at once, and fades out', async () => {
  const { S, media, env } = await rig({ present: ['sonidos/musica-fondo.mp3'] });
  S.cue('fondo');
  env.advance(5);
  assert.match(S.playing().key, /^file:sonidos\/musica-fondo\.mp3$/);
  const [el] = media.copies;
  assert.deepEqual([el.loop, el.volume, el.paused], [true, 0, false]);
  const full = 0.8 * 0.8;
  env.advance(500);
  assert.ok(near(el.volume, full * 0.5), String(el.volume));
  env.advance(600);
  assert.ok(near(el.volume, full));
  S.play('strike'); // ducks to 0.35 for 1 s
  assert.ok(near(el.volume, full * 0.35));
  env.advance(900);
  S.play('cara'); // a newer duck restarts the wait; the deeper level holds
  assert.ok(near(el.volume, full * 0.35));
  env.advance(800 + 595);
  assert.ok(near(el.volume, full * 0.35), 'cara: 0.8 s + 0.6 s');
  env.advance(10);
  assert.ok(near(el.volume, full), 'back without a ramp');
  S.setVolume(0.5);
  assert.ok(near(el.volume, 0.5 * 0.8));
  S.cue('off');
  env.advance(5);
  assert.equal(S.playing(), null);
  env.advance(50 * 7);
  assert.ok(near(el.volume, 0.4 - 0.05 * 7) && !el.paused, String(el.volume));
  env.advance(100);
  assert.deepEqual([el.volume, el.paused], [0, true]);
});

test('a music file found while its track plays takes over at once', async () => {
  const { S, media, env } = await rig();
  S.cue('fondo');
  env.advance(5);
  assert.equal(S.playing().key, 'normal');
  media.load = async (address) => (address === 'sonidos/navidad/musica-fondo.wav' ? { address, url: 'blob:n' } : null);
  S.setTheme('navidad');
  env.advance(5);
  assert.equal(S.playing().key, 'tema:navidad');
  await flush();
  assert.equal(S.playing().key, 'file:sonidos/navidad/musica-fondo.wav');
});

test('uploads: refused before anything is stored, stored and registered, per-theme counts, the listener told', async () => {
  const { S, store, media } = await rig();
  let told = 0;
  S.onUploadsChange(() => { told += 1; });
  const refusals = [
    ['aplausos', '*', file('a.wav'), 'Sonido desconocido'],
    ['strike', '*', file('big.wav', 20971521), 'El archivo pesa más de 20 MB'],
    ['strike', '*', file('texto.mp3', 10, { fails: 'format' }), 'Formato de audio no compatible'],
    ['strike', '*', file('lento.wav', 10, { fails: 'timeout' }), 'El archivo tardó demasiado en cargar'],
  ];
  for (const [id, scope, f, message] of refusals) {
    await assert.rejects(S.upload(id, scope, f), { message }, f.name);
  }
  assert.deepEqual([store.data.size, S.uploadsList().length, told], [0, 0, 0]);

  assert.equal(await S.upload('strike', '*', file('exacto.wav', 20971520)), true);
  assert.equal(await S.upload('strike', 'halloween', file('bruja.wav', 5)), true);
  assert.equal(told, 2);
  assert.deepEqual(plain(S.uploadsList()), [
    { key: '*/strike', id: 'strike', scope: '*', name: 'exacto.wav', size: 20971520 },
    { key: 'halloween/strike', id: 'strike', scope: 'halloween', name: 'bruja.wav', size: 5 },
  ]);
  assert.deepEqual(Object.keys(store.data.get('*/strike')).sort(), ['blob', 'id', 'key', 'name', 'scope', 'size', 'type']);
  const counts = {};
  for (const t of ['clasico', 'halloween', 'navidad']) {
    S.setTheme(t);
    counts[t] = [S.uploadedCount(), S.sourceOf('strike').scope];
  }
  assert.deepEqual(counts, { clasico: [1, '*'], halloween: [2, 'halloween'], navidad: [1, '*'] });
  assert.equal(soundReplacedNote(plain(S.replaced()), S.uploadedCount()), '1 sonido(s) propio(s) subidos desde Personalizar.');
  assert.equal(soundReplacedNote(['strike', 'navidad/musica-tema'], 0), 'Usando archivos de sonidos/: strike, navidad/musica-tema. ');

  // uploading again replaces, releasing the earlier sound
  await S.upload('strike', '*', file('otro.wav', 7));
  assert.deepEqual(plain(media.released), ['blob:upload-1']);
  assert.equal(store.data.get('*/strike').name, 'otro.wav');
  await S.removeUpload('strike', '*');
  assert.deepEqual([store.data.has('*/strike'), S.uploadsList().length, told], [false, 1, 4]);
  assert.equal(S.sourceOf('strike').kind, 'generado');
});

test('a failed write keeps nothing: neither stored nor registered, the sound released', async () => {
  const { S, store, media } = await rig({ failPut: true });
  await assert.rejects(S.upload('strike', '*', file('a.wav')), { message: 'Error al guardar' });
  assert.deepEqual([store.data.size, S.uploadsList().length, S.sourceOf('strike').kind], [0, 0, 'generado']);
  assert.deepEqual(plain(media.released), ['blob:upload-1']);
});

test('uploading especificar ends its alias: ESPECIFICAR plays the upload, REPETIDA its own sound', async () => {
  const { S, media, ctx } = await rig();
  assert.deepEqual(source(S, 'especificar'), { kind: 'igual', scope: null, name: null, of: 'repetida' });
  await S.upload('especificar', '*', file('duda.wav'));
  assert.deepEqual(source(S, 'especificar'), { kind: 'subido', scope: '*', name: 'duda.wav', of: null });
  S.play('especificar');
  assert.equal(media.copies.length, 1);
  const before = ctx.nodes.length;
  S.play('repetida');
  assert.equal(media.copies.length, 1, 'repetida stays synthesized');
  assert.ok(ctx.nodes.slice(before).some((n) => n.kind === 'oscillator'));
});

test('removing the upload of the music that plays fades the file out and the synthesized track in', async () => {
  const { S, media, env } = await rig();
  S.cue('tema');
  env.advance(5);
  await S.upload('musica-tema', '*', file('tema.mp3'));
  assert.equal(S.playing().key, 'file:blob:upload-1', 'the upload takes over at once');
  env.advance(1100);
  const el = media.copies[0];
  assert.ok(near(el.volume, 0.64));
  await S.removeUpload('musica-tema', '*');
  assert.equal(S.playing().key, 'normal');
  env.advance(500);
  assert.ok(el.volume > 0 && el.volume < 0.64 && !el.paused, 'still fading out');
  env.advance(1000);
  assert.ok(el.paused);
});

test('stored uploads join at start; one that no longer loads is skipped and kept', async () => {
  const rec = (scope, id, extra = {}) => ({ key: scope + '/' + id, id, scope, name: id + '.wav', size: 3, type: 'audio/wav', blob: { ...extra }, ...extra });
  const records = [rec('*', 'strike'), rec('navidad', 'revelar'), rec('*', 'cara', { fails: 'format' })];
  const { S, store } = await rig({ records: records.map((r) => ({ ...r, blob: { fails: r.fails } })) });
  await flush();
  assert.deepEqual(plain(S.uploadsList().map((u) => u.key)), ['*/strike', 'navidad/revelar']);
  assert.equal(store.data.size, 3);
});

test('uploads are for every theme or one theme of the list; stored ones of any other scope are never read', async () => {
  const { S } = await rig();
  for (const scope of ['', 'todos', 'navidad/x', 'Navidad', null, 7, '../x']) {
    await assert.rejects(S.upload('strike', scope, file('a.wav')), { message: 'Error al guardar' }, String(scope));
  }
  for (const scope of ['*', 'clasico', 'navidad', 'mexicana']) assert.equal(await S.upload('strike', scope, file('a.wav')), true, scope);
  const rec = (scope, id) => ({ key: scope + '/' + id, id, scope, name: id + '.wav', size: 3, type: 'audio/wav', blob: {} });
  const stored = await rig({ records: [rec('fiesta', 'strike'), rec('x'.repeat(9), 'cara'), rec('halloween', 'cara')] });
  await flush();
  assert.deepEqual(plain(stored.S.uploadsList().map((u) => u.key)), ['halloween/cara']);
});

test('many stored uploads join a few at a time, those of the current theme and of every theme first', async () => {
  const ids = ['strike', 'cara', 'revelar', 'puntos', 'tiempo', 'ronda'];
  const scopes = ['navidad', 'retro', '*', 'halloween', 'babyshower', 'mexicana', 'clasico'];
  const records = scopes.flatMap((scope) => ids.map((id) => ({ key: scope + '/' + id, id, scope, name: id + '.wav', size: 3, type: 'audio/wav', blob: { scope } })));
  const { S, media } = await rig({ records, slowReady: true });
  for (let i = 0; i < 60 && S.uploadsList().length < records.length; i++) await flush();
  assert.equal(S.uploadsList().length, records.length);
  assert.equal(media.most, 4, 'at most four load at once');
  // the theme is the classic one: its uploads and every theme's come first
  const first = media.readyOrder.slice(0, 12).map((b) => b.scope);
  assert.deepEqual([...new Set(first)].sort(), ['*', 'clasico']);
});

test('a music file fade keeps its length when the timers fire late', async () => {
  const { S, media, env, timers, ctx } = await rig({ present: ['sonidos/musica-tema.wav'] });
  S.cue('tema');
  env.advance(5);
  const [el] = media.copies;
  const late = (ms) => {
    env.clock += ms;
    ctx.currentTime = env.clock / 1000;
    timers.run(ms);
  };
  late(300);
  assert.ok(near(el.volume, 0.64 * 0.3), String(el.volume));
  late(900);
  assert.ok(near(el.volume, 0.64));
  S.cue('off');
  env.advance(5);
  late(400);
  assert.ok(near(el.volume, 0.64 - 0.05 * 8), String(el.volume));
  late(1000);
  assert.deepEqual([el.volume, el.paused], [0, true]);
});
