'use strict';
// Shared set-up for the control-panel browser tests: a panel page with a
// recording sound engine and a stored start, and a second page of the same
// origin playing the broadcast's side of the window link.
const { expect } = require('@playwright/test');

const PANEL = '/games/zbl/control.html';
const SOUND_MODULE = '**/games/zbl/audio/sound.js';

// The panel takes its engine from audio/sound.js once, as it starts. This
// serves that module with its engine handed first to
// window.__soundStandIn(engine), when an init script set one, so that a test
// can watch or replace what the panel plays.
async function standInSound(page) {
  await page.route(SOUND_MODULE, async (route) => {
    const response = await route.fetch();
    const body = await response.text();
    const made = body.replace('export const Sound =', 'const engine =');
    await route.fulfill({
      response,
      body: made === body
        ? "throw new Error('audio/sound.js no longer exports its engine as Sound');"
        : made + '\nexport const Sound = typeof globalThis.__soundStandIn === \'function\'' +
          ' ? globalThis.__soundStandIn(engine) : engine;\n',
    });
  });
}

// An init script: the panel's engine becomes a switch that forwards to the
// page's own engine (kept in window.__engine) until a test puts another one
// in window.__sound, as tests once replaced the page's global engine.
function switchSound() {
  window.__soundStandIn = (engine) => {
    window.__engine = engine;
    const now = () => window.__sound || engine;
    return new Proxy({}, {
      get(_, key) {
        const target = now();
        const v = target[key];
        return typeof v === 'function' ? v.bind(target) : v;
      },
      has: (_, key) => key in now(),
    });
  };
}

// Runs in the page before any of its scripts: seeds the store once per page
// (not again on reload) and makes a stand-in engine that records calls.
function initScript({ store, velmora, blockPopups }) {
  if (store && !sessionStorage.getItem('__seeded')) {
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(store)) localStorage.setItem(k, v);
  }
  const calls = [];
  const rec = {
    calls,
    unlocked: () => true,
    unlock: () => calls.push({ t: Date.now(), op: 'unlock' }),
    play: (cue, arg) => calls.push({ t: Date.now(), op: 'play', cue, arg }),
    stopEffects: () => calls.push({ t: Date.now(), op: 'stopEffects' }),
    holdMusic: (s) => calls.push({ t: Date.now(), op: 'hold', s }),
    setTheme: (id) => calls.push({ t: Date.now(), op: 'setTheme', id }),
    cue: (c) => calls.push({ t: Date.now(), op: 'cue', cue: c }),
  };
  window.__rec = rec;
  if (velmora) {
    window.__invoked = [];
    window.velmora = {
      invoke(name, args) {
        window.__invoked.push({ name, args });
        return velmora.fail ? Promise.reject(new Error(velmora.fail)) : Promise.resolve(null);
      },
    };
  }
  if (blockPopups) window.open = () => null;
  // every notice shown, so that a slow run cannot miss one that has gone
  window.__toasts = [];
  document.addEventListener('DOMContentLoaded', () => {
    const el = document.getElementById('toast');
    if (!el) return;
    new MutationObserver(() => {
      if (el.classList.contains('show')) window.__toasts.push(el.textContent);
    }).observe(el, { attributes: true, attributeFilter: ['class'] });
  });
}

// Opens the panel. `state` and `config` are stored values (records become
// JSON, texts are stored as they are).
async function openPanel(page, { state, config, store = {}, clock = false, velmora, blockPopups } = {}) {
  const seed = { ...store };
  if (state !== undefined) seed['zbl.state'] = typeof state === 'string' ? state : JSON.stringify(state);
  if (config !== undefined) seed['zbl.config'] = JSON.stringify(config);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (clock) await page.clock.install();
  // paused: no timer of the page fires but by runFor (clicks need a running clock)
  if (clock === 'paused') await page.clock.pauseAt(Date.now() + 1000);
  await standInSound(page);
  await page.addInitScript(switchSound);
  await page.addInitScript(initScript, { store: seed, velmora, blockPopups });
  await page.goto(PANEL);
  // a page in the background gets no animation frames, which clicks wait for
  await page.bringToFront();
  await page.waitForFunction(() => window.zblTest);
  // the panel started on its own engine; from here on the recorder hears it
  await page.evaluate(() => { window.__sound = window.__rec; });
  return { errors };
}

// A second page of the same origin with a link endpoint of role broadcast;
// what it receives is kept in window.__got.
async function openPeer(context, baseURL) {
  const peer = await context.newPage();
  await peer.goto(new URL('/games/zbl/broadcast/link.js', baseURL).href);
  await peer.evaluate(async () => {
    const { createLink } = await import('/games/zbl/broadcast/link.js');
    window.__got = [];
    window.__link = createLink('broadcast', (m) => window.__got.push(m));
  });
  return peer;
}

const state = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.state())));
const plays = (page) => page.evaluate(() => window.__rec.calls.filter((c) => c.op === 'play' || c.op === 'hold'));
const clearCalls = (page) => page.evaluate(() => { window.__rec.calls.length = 0; });

// Drives the game through the panel's own operations (fast set-up).
function act(page, name, arg) {
  return page.evaluate(([n, a]) => { window.zblTest.panel.act(n, a); }, [name, arg]);
}

// Plays one round from its start to a board win for `team`.
function winRound(page, team) {
  return page.evaluate((t) => {
    const P = window.zblTest.panel;
    P.mainAction();
    P.act('reveal', 1);
    P.act('play', t);
    const n = P.state().q.answers.length;
    for (let i = 2; i <= n; i++) P.act('reveal', i);
  }, team);
}

async function expectToast(page, text) {
  await expect(page.locator('#toast')).toHaveText(text);
  await expect.poll(() => page.evaluate(() => window.__toasts)).toContain(text);
}

module.exports = { PANEL, standInSound, switchSound, openPanel, openPeer, state, plays, clearCalls, act, winRound, expectToast };
