'use strict';
// A stand-in control panel for the broadcast tests: a same-origin page that
// imports the game's rules, keeps a GameState, runs actions on it and
// sends "update" messages on the "zbl" channel in the link's wire form. Like
// the real panel it answers every "hello" with the whole state as a reset.
const { expect } = require('@playwright/test');

const PANEL_PATH = '/games/zbl/test-panel.html';
const PANEL_SCRIPT = `
import { clone, DEFAULT_CONFIG } from './banks/settings.js';
import { DEFAULT_BANK, DEFAULT_FM_BANK } from './banks/builtin.js';
import { actions, newGame } from './rules/game.js';
const ch = new BroadcastChannel('zbl');
let counter = 0;
const rig = window.rig = {
  cfg: clone(DEFAULT_CONFIG), bank: clone(DEFAULT_BANK), fmBank: clone(DEFAULT_FM_BANK),
  state: null, attract: false, heard: [], answerHello: true,
  ctx() { return { cfg: rig.cfg, bank: rig.bank, fmBank: rig.fmBank }; },
  post(type, payload) {
    const msg = { app: 'zbl', from: 'control', id: 'control' + Date.now() + '-' + counter++, type };
    if (payload !== undefined) msg.payload = payload;
    ch.postMessage(msg);
  },
  send(fx, reset) {
    rig.post('update', { state: clone(rig.state), fx: fx || null, reset: !!reset, attract: rig.attract });
  },
  newGame(patch) {
    rig.state = newGame(rig.cfg, rig.bank);
    rig.state.waiting = false;
    Object.assign(rig.state, patch || {});
  },
  // Runs [name, arg] steps on the state; returns the last effect.
  apply(steps) {
    let fx = null;
    for (const [name, arg] of steps) fx = actions[name](rig.state, arg, rig.ctx()) || null;
    return fx;
  },
};
ch.onmessage = (ev) => {
  const m = ev.data;
  if (!m || m.app !== 'zbl' || m.from !== 'broadcast') return;
  rig.heard.push({ type: m.type, at: Date.now(), id: m.id, hasPayload: 'payload' in m });
  if (m.type === 'hello' && rig.answerHello && rig.state) rig.send(null, true);
};
`;

function panelHtml() {
  return '<!doctype html><html><head><meta charset="utf-8"><title>panel</title>\n' +
    `<script type="module">${PANEL_SCRIPT}</script></head><body></body></html>`;
}

// Pauses the page clock 300 ms ahead of the page's now. On a loaded machine
// that moment can already be past when the call lands, so aim again.
async function pauseSoon(page) {
  for (let tries = 0; ; tries++) {
    try {
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 300));
      return;
    } catch (e) {
      if (tries >= 5 || !/past/.test(String(e.message))) throw e;
    }
  }
}

class Rig {
  constructor(context, panel) {
    this.context = context;
    this.panel = panel;
    this.bc = null;
  }

  // Opens the broadcast window (optionally with a fake clock, paused at start).
  async openBroadcast({ viewport = { width: 1920, height: 1080 }, clock = false } = {}) {
    const bc = await this.context.newPage({ viewport });
    if (clock) await bc.clock.install();
    await bc.setViewportSize(viewport);
    await bc.goto('/games/zbl/broadcast.html');
    // the test handle appears once the page's modules have started
    await bc.waitForFunction(() => window.zblTest);
    await bc.evaluate(() => document.fonts.ready);
    if (clock) await pauseSoon(bc);
    this.bc = bc;
    return bc;
  }

  async updates() {
    return this.bc.evaluate(() => window.zblTest.B.updates);
  }

  async waitUpdates(n) {
    await expect.poll(() => this.updates(), { timeout: 5000 }).toBeGreaterThanOrEqual(n);
  }

  // Runs JS in the panel page (with `rig` in scope) and waits until the
  // broadcast has processed every update that it sent.
  async panelDo(fn, arg) {
    const before = this.bc ? await this.updates() : 0;
    const sent = await this.panel.evaluate(async ([src, a]) => {
      const r = window.rig;
      let n = 0;
      const post = r.post;
      r.post = (...args) => { n += args[0] === 'update' ? 1 : 0; post(...args); };
      try {
        await new Function('rig', 'arg', src)(r, a);
      } finally {
        r.post = post;
      }
      return n;
    }, [`return (${fn.toString()})(rig, arg);`, arg]);
    if (this.bc && sent) await this.waitUpdates(before + sent);
  }

  // A fresh game sent as a reset; `steps` are applied silently first.
  async start(patch = {}, steps = [], { attract = false } = {}) {
    await this.panelDo((rig, a) => {
      rig.attract = a.attract;
      rig.newGame(a.patch);
      rig.apply(a.steps);
      rig.send(null, true);
    }, { patch, steps, attract });
  }

  // Applies the steps silently, then sends the state as a reset.
  async resetTo(steps = []) {
    await this.panelDo((rig, s) => { rig.apply(s); rig.send(null, true); }, steps);
  }

  // One operator action, sent with its effect, as the panel does.
  async act(name, arg) {
    await this.panelDo((rig, a) => { rig.send(rig.apply([[a.name, a.arg]]), false); }, { name, arg });
  }

  // Changes the state with a function of (state) and sends it.
  async patch(fn, { reset = false, fx = null } = {}) {
    await this.panelDo((rig, a) => {
      new Function('s', a.src)(rig.state);
      rig.send(a.fx, a.reset);
    }, { src: `(${fn.toString()})(s);`, reset, fx });
  }

  // Sends a payload exactly as given (for damaged states).
  async raw(payload) {
    await this.panelDo((rig, p) => rig.post('update', p), payload);
  }
}

async function openRig(context) {
  await context.route('**' + PANEL_PATH, (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8', body: panelHtml(),
  }));
  const panel = await context.newPage();
  await panel.goto(PANEL_PATH);
  await panel.waitForFunction(() => !!window.rig);
  return new Rig(context, panel);
}

// What the broadcast shows, read from the page, for comparing pictures.
async function snapshot(bc) {
  return bc.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const cls = (e) => [...e.classList].filter((c) => c !== 'instant').sort().join(' ');
    return {
      stage: cls($('stage')),
      theme: $('stage').dataset.theme,
      board: $('stage').dataset.board,
      round: $('roundNum').textContent,
      type: $('roundType').textContent,
      pool: $('poolValue').textContent,
      names: [$('nameA').textContent, $('nameB').textContent],
      scores: [$('scoreA').textContent, $('scoreB').textContent],
      teams: [cls($('teamA')), cls($('teamB'))],
      strikes: [...document.querySelectorAll('.strike')].map((e) => e.classList.contains('on')),
      tiles: [...document.querySelectorAll('.tile')].map((t) => cls(t) + '|' + t.querySelector('.ans').textContent
        + '|' + t.querySelector('.pts').textContent),
      question: $('qText').textContent + '|' + cls($('question')),
      waiting: cls($('waiting')),
      final: cls($('final')) + '|' + $('fTitle').textContent + '|' + $('fTeam').textContent + '|' + $('fScore').textContent,
    };
  });
}

module.exports = { openRig, snapshot };
