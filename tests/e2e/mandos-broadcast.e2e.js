'use strict';
// The broadcast's side of the network controls, with the real panel (its
// host channel stood in by page.route) and the real broadcast: the buzzers'
// QR, address and code on the waiting screen and the test card (never the
// remote's secret), and the banner of a judged buzz in every theme, its text
// fitted. Pictures are kept in test-results/mandos-broadcast/.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { THEMES } = require('../../games/zbl/banks/themes.js');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'mandos-broadcast');

function matrix(size) {
  const rows = [];
  for (let y = 0; y < size; y++) {
    let r = '';
    for (let x = 0; x < size; x++) {
      const f = [[0, 0], [size - 7, 0], [0, size - 7]].map(([fx, fy]) => {
        const dx = x - fx;
        const dy = y - fy;
        if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return null;
        const ring = Math.max(Math.abs(dx - 3), Math.abs(dy - 3));
        return ring === 3 || ring <= 1;
      }).find((v) => v !== null);
      r += (f ?? ((x * 7 + y * 13 + x * y) % 5 < 2)) ? '1' : '0';
    }
    rows.push(r);
  }
  return { size, rows };
}

const SECRET = 'KM7TRXW4ACDEF9HJ';
const INFO = {
  url: 'http://192.168.1.40:8780/#ACDE', address: 'http://192.168.1.40:8780/', remoteUrl: 'http://192.168.1.40:8780/mando#' + SECRET, code: 'ACDE', secret: SECRET,
  port: 8780, qr: matrix(29), remoteQr: matrix(33),
};

async function open(context, config) {
  const panel = await context.newPage();
  const events = [];
  const wake = [];
  let polled = false;
  await panel.route((url) => url.pathname === '/_mandos', (route) => {
    const body = JSON.parse(route.request().postData() || '{}');
    return route.fulfill({ json: { ok: true, value: body.cmd === 'mandos_start' ? INFO : null } });
  });
  await panel.route((url) => url.pathname === '/_mandos/events', async (route) => {
    const after = Number(new URL(route.request().url()).searchParams.get('after'));
    if (after > events.length) return route.fulfill({ json: { seq: events.length, events: [] } });
    polled = true;
    if (events.length <= after) await new Promise((resolve) => { wake.push(resolve); setTimeout(resolve, 400); });
    return route.fulfill({ json: { seq: events.length, events: events.slice(after) } }).catch(() => {});
  });
  const emit = (ev) => {
    events.push(ev);
    wake.splice(0).forEach((fn) => fn());
  };
  await panel.addInitScript((cfg) => {
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      localStorage.setItem('zbl.config', JSON.stringify(cfg));
    }
  }, config);
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  await expect(panel.locator('#mandosCode')).toHaveText('ACDE');
  await expect.poll(() => polled).toBe(true);
  const bc = await context.newPage();
  const errors = [];
  bc.on('pageerror', (e) => errors.push(e.message));
  await bc.setViewportSize({ width: 1280, height: 720 });
  await bc.goto('/games/zbl/broadcast.html');
  await expect(bc.locator('#hint')).toHaveClass(/gone/);
  return { panel, bc, emit, errors };
}

const judged = (first, gap) => ({
  type: 'judged', first, gap, order: [{ phone: 'p1', team: first, name: 'Ana', at: 100, gap: 0 }],
});

test('the waiting screen and the test card show the QR, the address and the code, never the secret', async ({ context }) => {
  const { panel, bc, errors } = await open(context, { teamNames: ['Leones', 'Tigres'], mandos: true });
  const wait = bc.locator('#joinWait');
  await expect(wait).toBeVisible();
  await expect(wait.locator('.join-code')).toHaveText('ACDE');
  await expect(wait.locator('.join-url')).toHaveText('http://192.168.1.40:8780');
  await expect(wait.locator('.join-qr')).toBeVisible();
  // the QR is drawn square, with whole pixels per module and its quiet zone
  const qr = await bc.evaluate(() => {
    const c = document.querySelector('#joinWait .join-qr');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const q = (4 * c.width) / 37 + 1;
    return { w: c.width, h: c.height, corner: d[0], dark: d[(q * c.width + q) * 4] };
  });
  expect(qr.w).toBe(qr.h);
  expect(qr.w % 37).toBe(0);
  expect([qr.corner, qr.dark]).toEqual([255, 0]);
  // inside the 5 % safe area, clear of the waiting text and the credit
  const inside = async (sel) => {
    const stage = await bc.locator('#stage').boundingBox();
    const b = await bc.locator(sel).boundingBox();
    const k = stage.width / 1920;
    return b.x >= stage.x + 96 * k - 1 && b.y >= stage.y + 54 * k - 1 &&
      b.x + b.width <= stage.x + (1920 - 96) * k + 1 && b.y + b.height <= stage.y + (1080 - 54) * k + 1;
  };
  // (a text by the extent of its letters, not of its block)
  const apart = (a, b) => bc.evaluate(([x, y]) => {
    const ink = (sel) => {
      const e = document.querySelector(sel);
      if (!e.matches('.tc-font-show, .tc-font-digi, .tc-font-ans, #wText')) return e.getBoundingClientRect();
      const r = document.createRange();
      r.selectNodeContents(e);
      return r.getBoundingClientRect();
    };
    const [p, q] = [ink(x), ink(y)];
    return p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top;
  }, [a, b]);
  expect(await inside('#joinWait')).toBe(true);
  expect(await apart('#joinWait', '#wText')).toBe(true);
  expect(await apart('#joinWait', '.w-credit')).toBe(true);
  const html = await bc.content();
  expect(html).not.toContain(SECRET);
  await bc.screenshot({ path: path.join(OUT, 'waiting-clasico.png') });

  // the test card shows it too, over the card
  await panel.click('#btnCheck');
  await expect(bc.locator('#testCard')).toBeVisible();
  const test = bc.locator('#joinTest');
  await expect(test).toBeVisible();
  await expect(test.locator('.join-code')).toHaveText('ACDE');
  expect(await inside('#joinTest')).toBe(true);
  for (const part of ['.tc-greys', '.tc-font-show', '.tc-font-digi', '.tc-font-ans']) expect(await apart('#joinTest', part), part).toBe(true);
  await bc.screenshot({ path: path.join(OUT, 'testcard.png') });
  await panel.keyboard.press('Escape');
  await expect(test).toBeHidden();

  // a broadcast that starts again is told again; off takes it away
  await bc.reload();
  await expect(bc.locator('#joinWait .join-code')).toHaveText('ACDE');
  await panel.click('#btnSettings');
  await panel.uncheck('#setMandos');
  await panel.click('#setSave');
  await expect(bc.locator('#joinWait')).toBeHidden();
  expect(await bc.content()).not.toContain(SECRET);
  expect(errors).toEqual([]);
});

test('the banner of a judged buzz in every theme: the first team in its colour and the gap, fitted', async ({ context }) => {
  test.setTimeout(120000);
  const long = 'Los Invencibles Leones de Ciudad Juárez!'; // 40 characters, the longest name
  const { panel, bc, emit, errors } = await open(context, { teamNames: ['Leones', long], mandos: true });
  await panel.keyboard.press('Enter'); // a round: the waiting screen goes
  await expect(bc.locator('#waiting')).toHaveClass(/off/);
  // (a face-off's buzz comes after the round's intro)
  await bc.waitForTimeout(3000);
  const banner = bc.locator('#buzzBanner');
  for (const t of THEMES) {
    await panel.evaluate((id) => window.zblTest.panel.chooseTheme(id), t.id);
    await expect(bc.locator('#stage')).toHaveAttribute('data-theme', t.id);
    const first = t.id === 'retro' ? 'B' : 'A';
    emit(judged(first, 183.2));
    const want = first === 'A' ? 'LEONES PRIMERO · 0.183 s' : long.toUpperCase() + ' PRIMERO · 0.183 s';
    await expect(banner.locator('.bz-text')).toHaveText(want);
    await expect(banner).toHaveClass(/run/);
    await bc.waitForTimeout(700);
    const look = await bc.evaluate((team) => {
      const b = document.getElementById('buzzBanner');
      const txt = b.querySelector('.bz-text');
      const cs = getComputedStyle(b);
      return {
        opacity: Number(cs.opacity), fits: txt.scrollWidth <= txt.clientWidth + 1, colour: getComputedStyle(txt).color,
        team: getComputedStyle(b).getPropertyValue('--bz').trim(),
        themeTeam: getComputedStyle(document.getElementById('stage')).getPropertyValue(team === 'A' ? '--team-a' : '--team-b').trim(),
        // what the banner animates
        props: b.getAnimations().flatMap((a) => a.effect.getKeyframes().flatMap((f) => Object.keys(f)))
          .filter((p) => !['offset', 'easing', 'composite', 'computedOffset'].includes(p)),
      };
    }, first);
    expect(look.team, t.id).toBe(look.themeTeam);
    expect(look.opacity, t.id).toBe(1);
    expect(look.fits, t.id).toBe(true);
    expect([...new Set(look.props)].sort()).toEqual(['opacity', 'transform']);
    await bc.screenshot({ path: path.join(OUT, 'banner-' + t.id + '.png') });
  }
  // it goes by itself
  await expect(banner).not.toHaveClass(/run/, { timeout: 5000 });
  expect(await bc.evaluate(() => Number(getComputedStyle(document.getElementById('buzzBanner')).opacity))).toBe(0);
  // and a reset takes a banner away at once
  emit(judged('A', null));
  await expect(banner.locator('.bz-text')).toHaveText('LEONES PRIMERO');
  await panel.keyboard.press('KeyP');
  await expect(banner).not.toHaveClass(/run/);
  expect(errors).toEqual([]);
});

test('the waiting screen with the join box in every theme', async ({ context }) => {
  test.setTimeout(120000);
  const { panel, bc } = await open(context, { mandos: true });
  for (const t of THEMES) {
    await panel.evaluate((id) => window.zblTest.panel.chooseTheme(id), t.id);
    await expect(bc.locator('#stage')).toHaveAttribute('data-theme', t.id);
    await expect(bc.locator('#joinWait')).toBeVisible();
    await bc.waitForTimeout(300);
    await bc.screenshot({ path: path.join(OUT, 'waiting-' + t.id + '.png') });
  }
});
