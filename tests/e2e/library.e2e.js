'use strict';
// The game library in a browser: cards, opening a game with and without the
// host bridge, the notice, the version and the footer.
const { test, expect } = require('@playwright/test');
const path = require('node:path');

// A stand-in for the host bridge. `replies` maps a command name to
// { resolve: value } or { reject: text }; every call is recorded.
// The notes of this version count as seen, so that the news dialog does not
// open by itself over the cards, and the queries every page start makes
// (support_info, update_pending) go to __startCalls; the news, support and
// banner tests (launcher-*.e2e.js) look at those.
async function fakeBridge(page, replies = {}) {
  await page.addInitScript((replies) => {
    localStorage.setItem('velm.versionVista', '1.1.0');
    window.__calls = [];
    window.__startCalls = [];
    window.velmora = {
      invoke(name, args) {
        const atStart = name === 'support_info' || name === 'update_pending';
        (atStart ? window.__startCalls : window.__calls).push({ name, args });
        const r = replies[name];
        if (r && 'reject' in r) return Promise.reject(r.reject);
        return Promise.resolve(r && 'resolve' in r ? r.resolve : null);
      },
      listen() { return () => {}; },
      version() { return Promise.resolve('1.1.0'); },
      window: {
        isFullscreen: () => Promise.resolve(false),
        setFullscreen: () => Promise.resolve(),
        focus: () => Promise.resolve(),
        close: () => Promise.resolve(),
      },
    };
  }, replies);
}

const imagesLoaded = () => [...document.images].every((img) => img.complete && img.naturalWidth > 0);

test.describe('library cards', () => {
  test('three games and one tool, with their tags, buttons and art', async ({ page }) => {
    await page.goto('/');
    await expect(page).toHaveTitle('Velmora');
    const expected = [
      { grid: '#gameGrid', id: 'zbl', cls: [], tag: 'Disponible', button: '▶ JUGAR', enabled: true, name: 'Zumbalo' },
      { grid: '#gameGrid', id: 'blr', cls: ['locked'], tag: 'Próximamente', button: '🔒 PRÓXIMAMENTE', enabled: false, name: 'Baulero' },
      { grid: '#gameGrid', id: 'rdj', cls: ['locked'], tag: 'Próximamente', button: '🔒 PRÓXIMAMENTE', enabled: false, name: 'Rondaja' },
      { grid: '#toolGrid', id: 'ruidera', cls: ['locked', 'soon'], tag: 'Próximamente', button: '🔒 PRÓXIMAMENTE', enabled: false, name: 'Ruidera' },
    ];
    await expect(page.locator('#gameGrid .card')).toHaveCount(3);
    await expect(page.locator('#toolGrid .card')).toHaveCount(1);
    for (const c of expected) {
      const card = page.locator(`${c.grid} .card[data-id="${c.id}"]`);
      const classes = (await card.getAttribute('class')).split(/\s+/).filter((k) => k !== 'card').sort();
      expect(classes, c.id).toEqual(c.cls);
      await expect(card.locator('.tag')).toHaveText(c.tag);
      await expect(card.locator('.name')).toHaveText(c.name);
      const button = card.locator('button.play');
      await expect(button).toHaveText(c.button);
      if (c.enabled) await expect(button).toBeEnabled();
      else await expect(button).toBeDisabled();
    }
    // Games without a cover show their name in their own colour.
    await expect(page.locator('.card[data-id="blr"] .art-name')).toHaveText('Baulero');
    await expect(page.locator('.card[data-id="rdj"] .art')).toHaveCSS('background-image', /rgb\(42, 79, 168\)/);
    // Covers and logos come from the page store (rendered art included).
    await page.waitForFunction(imagesLoaded);
    const srcs = await page.$$eval('img', (imgs) => imgs.map((i) => i.getAttribute('src')));
    expect(srcs).toEqual(expect.arrayContaining(['img/velmo.png', 'img/brelvan.png', 'img/covers/zbl.png', 'img/covers/ruidera.svg']));
    await expect(page.locator('#updBanner')).toBeHidden();
    await expect(page.locator('.lib-foot a')).toHaveText(['Novedades', 'Soporte']);
  });

  test('catalogue texts are placed as text, never as markup', async ({ page }) => {
    await page.goto('/');
    const out = await page.evaluate(() => {
      window.__injected = false;
      const evil = '<img src=x onerror="window.__injected=true">';
      const card = window.velmoraTest.cardFor({ id: 'x"y', name: evil, desc: '<b>negrita</b> & más', included: false }, 'game');
      document.getElementById('gameGrid').appendChild(card);
      return {
        name: card.querySelector('.name').textContent,
        artName: card.querySelector('.art-name').textContent,
        desc: card.querySelector('.desc').textContent,
        elements: card.querySelectorAll('img, b').length,
        id: card.dataset.id,
      };
    });
    expect(out).toEqual({
      name: '<img src=x onerror="window.__injected=true">',
      artName: '<img src=x onerror="window.__injected=true">',
      desc: '<b>negrita</b> & más',
      elements: 0,
      id: 'x"y',
    });
    expect(await page.evaluate(() => window.__injected)).toBe(false);
  });
});

test.describe('opening a game', () => {
  test('without the bridge, ▶ JUGAR goes to the panel page in the same tab', async ({ page }) => {
    await page.goto('/index.html');
    await page.locator('.card[data-id="zbl"] button.play').click();
    await expect(page).toHaveURL(/\/games\/zbl\/control\.html$/);
  });

  const replies = [
    { title: 'success', reply: { resolve: null }, notice: 'Abriendo el panel de control…' },
    { title: 'unknown game', reply: { reject: 'Juego desconocido' }, notice: 'Juego desconocido' },
    { title: 'window error', reply: { reject: 'No se pudo crear la ventana' }, notice: 'No se pudo crear la ventana' },
  ];
  for (const r of replies) {
    test(`through the host (${r.title}): one call per double click, notice, button back after 1200 ms`, async ({ page }) => {
      await fakeBridge(page, { open_game: r.reply });
      await page.clock.install({ time: 0 });
      await page.clock.pauseAt(1000);
      await page.goto('/');
      const button = page.locator('.card[data-id="zbl"] button.play');
      await button.dblclick();
      await expect(page.locator('#toast')).toHaveText(r.notice);
      await expect(page.locator('#toast')).toHaveClass(/\bshow\b/);
      expect(await page.evaluate(() => window.__calls)).toEqual([{ name: 'open_game', args: { id: 'zbl' } }]);
      await expect(button).toBeDisabled();
      await page.clock.runFor(1199);
      await expect(button).toBeDisabled();
      await page.clock.runFor(1);
      await expect(button).toBeEnabled();
      expect(await page.evaluate(() => window.__calls.length)).toBe(1);
    });
  }

  test('the notice stays 3000 ms and a new one restarts the wait', async ({ page }) => {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
    await page.goto('/');
    const toast = page.locator('#toast');
    await page.evaluate(() => window.velmoraTest.toast('uno'));
    await page.clock.runFor(2000);
    await page.evaluate(() => window.velmoraTest.toast('dos'));
    await page.clock.runFor(2999);
    await expect(toast).toHaveText('dos');
    await expect(toast).toHaveClass(/\bshow\b/);
    await page.clock.runFor(1);
    await expect(toast).not.toHaveClass(/\bshow\b/);
    await expect(toast).toHaveCSS('pointer-events', 'none');
  });
});

test.describe('version', () => {
  test('the bridge version goes into the footer and velmoraTest.version()', async ({ page }) => {
    await fakeBridge(page);
    await page.goto('/');
    await expect(page.locator('#libVer')).toHaveText('1.1.0');
    expect(await page.evaluate(() => window.velmoraTest.version())).toBe('1.1.0');
    await expect(page.locator('.foot-credit')).toHaveText('Hecho por Brelvan · v1.1.0 · Novedades · Soporte');
  });

  test('in a plain browser the current version stays empty', async ({ page }) => {
    await page.goto('/');
    expect(await page.evaluate(() => window.velmoraTest.version())).toBe('');
    // No made-up number in the footer either (only the splash has a placeholder).
    await expect(page.locator('#libVer')).toHaveText('');
    // The " · v" part waits for a version to follow it.
    await expect(page.locator('.foot-credit')).toHaveText('Hecho por Brelvan · Novedades · Soporte');
  });
});

test('a page the host loaded again after its web process died says so in the notice', async ({ page }) => {
  await fakeBridge(page);
  await page.addInitScript(() => {
    window.__listeners = {};
    window.velmora.listen = (name, fn) => {
      (window.__listeners[name] = window.__listeners[name] || []).push(fn);
      return () => {};
    };
  });
  await page.goto('/');
  await expect(page.locator('#toast')).not.toHaveClass(/\bshow\b/);
  await page.evaluate(() => window.__listeners['view-recovered'].forEach((fn) => fn({ reason: 'crashed' })));
  await expect(page.locator('#toast')).toHaveText('La biblioteca se recuperó tras un fallo');
  await expect(page.locator('#toast')).toHaveClass(/\bshow\b/);
});

test('the header names the brand once, in its logo', async ({ page }) => {
  await page.goto('/');
  const head = page.locator('.lib-head');
  await expect(head.locator('img.lib-logo')).toHaveAttribute('src', 'img/velmo.png');
  await expect(head).toHaveText('Showgames and Broadcast');
  expect(await head.evaluate((el) => el.textContent.toUpperCase().includes('VELMORA'))).toBe(false);
});

test('library screenshot at 1180×760', async ({ page }) => {
  await fakeBridge(page);
  await page.setViewportSize({ width: 1180, height: 760 });
  await page.goto('/');
  await expect(page.locator('#libVer')).toHaveText('1.1.0');
  await page.waitForFunction(imagesLoaded);
  await page.evaluate(() => window.velmoraTest.toast('Abriendo el panel de control…'));
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  await page.screenshot({ path: path.join('test-results', 'library-1180x760.png') });
});
