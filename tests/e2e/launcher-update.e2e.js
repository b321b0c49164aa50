'use strict';
// Updates in the pages: the splash's offer (compact form, notes, Después,
// ACTUALIZAR AHORA with its bar and sizes, a failed install) and the library
// banner for an update postponed on the splash.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { fakeBridge, callsOf } = require('./helpers/launcher-bridge');

const INFO = { version: '1.2.0', actual: '1.1.0', notas: null };
const names = (page) => page.evaluate(() => window.__calls.map((c) => c.name));

async function pausedClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
}

// Splash with update_check answering `info`, run up to the offer.
async function offered(page, info = INFO, replies = {}) {
  await fakeBridge(page, { replies: { update_check: { resolve: info }, ...replies } });
  await pausedClock(page);
  await page.goto('/splash.html');
  await page.clock.runFor(1300);
  await expect(page.locator('#spOffer')).toBeVisible();
}

test.describe('splash offer', () => {
  test('compact form: title, smaller logo, no status or credit line, buttons', async ({ page }) => {
    await offered(page);
    await expect(page.locator('#spOfferTitle')).toHaveText('Nueva versión 1.2.0 disponible (tienes la 1.1.0)');
    await expect(page.locator('body')).toHaveClass(/\bcompact\b/);
    await expect(page.locator('#spStatus')).toBeHidden();
    await expect(page.locator('#spStatus')).toHaveText('');
    await expect(page.locator('#spCredit')).toBeHidden();
    await expect(page.locator('#spOffer button')).toHaveText(['Después', 'ACTUALIZAR AHORA']);
    await page.clock.runFor(500);
    await expect(page.locator('#spLogo')).toHaveCSS('width', '210px');
    expect(await names(page)).toEqual(['update_check']);
  });

  const notes = [
    { title: 'release-notes format: groups of the first version, no heading',
      notas: '## 1.2.0 · 2027-01-10\n+ Nuevo tema\n* Arreglo del sonido\n- Quitado el aviso\n## 1.1.0\n+ Viejo',
      tags: ['Añadido', 'Corregido', 'Eliminado'], items: ['Nuevo tema', 'Arreglo del sonido', 'Quitado el aviso'], text: null },
    { title: 'plain notes as text, markup included',
      notas: 'Arreglos <b>varios</b> <img src=x onerror="window.__bad=1">', tags: [], items: [],
      text: 'Arreglos <b>varios</b> <img src=x onerror="window.__bad=1">' },
    { title: 'no notes', notas: null, tags: [], items: [], text: 'Mejoras y correcciones.' },
    { title: 'empty notes', notas: '', tags: [], items: [], text: 'Mejoras y correcciones.' },
  ];
  for (const n of notes) {
    test(`notes: ${n.title}`, async ({ page }) => {
      await offered(page, { ...INFO, notas: n.notas });
      const box = page.locator('#spOfferNotes');
      await expect(box.locator('.rn-tag')).toHaveText(n.tags);
      await expect(box.locator('li')).toHaveText(n.items);
      await expect(box.locator('.rn-head')).toHaveCount(0);
      if (n.text !== null) await expect(box).toHaveText(n.text);
      expect(await box.locator('img, b').count()).toBe(0);
      expect(await page.evaluate(() => window.__bad)).toBeUndefined();
    });
  }

  test('long notes scroll inside the panel; the buttons stay in the window', async ({ page }) => {
    await page.setViewportSize({ width: 760, height: 460 });
    const many = '## 1.2.0\n' + Array.from({ length: 40 }, (_, i) => '+ Cambio número ' + (i + 1)).join('\n');
    await offered(page, { ...INFO, notas: many });
    await page.clock.runFor(500);
    const panel = await page.locator('#spOffer').boundingBox();
    expect(panel.height).toBeLessThanOrEqual(460 - 205 + 0.5);
    const later = await page.locator('#spLater').boundingBox();
    expect(later.y + later.height).toBeLessThanOrEqual(460);
    const notesBox = page.locator('#spOfferNotes');
    expect(await notesBox.evaluate((el) => el.scrollHeight > el.clientHeight)).toBe(true);
    expect((await notesBox.boundingBox()).height).toBeGreaterThanOrEqual(36);
  });

  test('Después: the panel goes, the form is full again and the sequence goes on', async ({ page }) => {
    await offered(page);
    await page.locator('#spLater').click();
    await expect(page.locator('#spOffer')).toBeHidden();
    await expect(page.locator('body')).not.toHaveClass(/\bcompact\b/);
    await expect(page.locator('#spStatus')).toHaveText('Listo');
    await page.clock.runFor(700);
    await expect.poll(() => names(page)).toEqual(['update_check', 'finish_splash']);
  });

  test('ACTUALIZAR AHORA: bar and MB status from the progress events, then the install answers', async ({ page }) => {
    await offered(page, INFO, { update_install: 'hold' });
    await page.locator('#spNow').click();
    await expect(page.locator('#spOffer')).toBeHidden();
    await expect(page.locator('body')).not.toHaveClass(/\bcompact\b/);
    await expect(page.locator('#spStatus')).toHaveText('Descargando actualización…');
    await expect(page.locator('#spFill')).toHaveClass(/\bquick\b/);
    expect(await page.locator('#spFill').evaluate((el) => el.style.width)).toBe('0%');
    expect(await page.evaluate(() => window.__listening('update-progress'))).toBe(1);
    expect(await callsOf(page, 'update_install')).toEqual([{ name: 'update_install', args: {} }]);

    const steps = [
      { p: { bajado: 5242880, total: 10485760 }, status: 'Descargando actualización… 5.0 MB de 10.0 MB', width: '50%' },
      { p: { bajado: 10485760, total: 10485760 }, status: 'Descargando actualización… 10.0 MB de 10.0 MB', width: '100%' },
      { p: { bajado: 12000000, total: 10485760 }, status: 'Descargando actualización… 11.4 MB de 10.0 MB', width: '100%' },
      { p: { bajado: 0, total: 0 }, status: 'Descargando actualización… 0.0 MB', width: '100%' },
    ];
    for (const s of steps) {
      await page.evaluate((p) => window.__emit('update-progress', p), s.p);
      await expect(page.locator('#spStatus')).toHaveText(s.status);
      expect(await page.locator('#spFill').evaluate((el) => el.style.width), s.status).toBe(s.width);
    }
    await page.evaluate(() => window.__held.update_install.resolve(null));
    await expect(page.locator('#spStatus')).toHaveText('Instalando… el launcher se abrirá de nuevo.');
    await page.clock.runFor(20000);
    expect(await names(page)).toEqual(['update_check', 'update_install']);
  });

  test('no size announced: only the megabytes, the bar stays empty', async ({ page }) => {
    await offered(page, INFO, { update_install: 'hold' });
    await page.locator('#spNow').click();
    for (const [got, text] of [[1048576, '1.0 MB'], [3250586, '3.1 MB']]) {
      await page.evaluate((b) => window.__emit('update-progress', { bajado: b, total: null }), got);
      await expect(page.locator('#spStatus')).toHaveText('Descargando actualización… ' + text);
      expect(await page.locator('#spFill').evaluate((el) => el.style.width)).toBe('0%');
    }
  });

  test('a failed install: its text for 3500 ms, then the sequence goes on at the normal pace', async ({ page }) => {
    const reason = 'No se pudo instalar la actualización: la firma no es válida';
    await offered(page, INFO, { update_install: { reject: reason } });
    await page.locator('#spNow').click();
    await expect(page.locator('#spStatus')).toHaveText(reason + ' · Continuando con la versión actual…');
    await page.clock.runFor(3499);
    await expect(page.locator('#spStatus')).toHaveText(reason + ' · Continuando con la versión actual…');
    await page.clock.runFor(1);
    await expect(page.locator('#spStatus')).toHaveText('Listo');
    await expect(page.locator('#spFill')).not.toHaveClass(/\bquick\b/);
    expect(await page.locator('#spFill').evaluate((el) => el.style.width)).toBe('100%');
    expect(await page.evaluate(() => window.__listening('update-progress'))).toBe(0);
    await page.clock.runFor(700);
    await expect.poll(() => names(page)).toEqual(['update_check', 'update_install', 'finish_splash']);
  });

  test('screenshot of the offer at 760×460', async ({ page }) => {
    await page.setViewportSize({ width: 760, height: 460 });
    await fakeBridge(page, { replies: { update_check: { resolve: { ...INFO,
      notas: '## 1.2.0 · 2027-01-10\n+ Nuevo tema de Año Nuevo con su música\n+ Marcador más grande en el proyector\n' +
        '* El sonido ya no se corta al cambiar de ronda\n* Los nombres largos de equipo caben completos\n- Se quitó el aviso de bienvenida repetido' } } } });
    await page.goto('/splash.html');
    await expect(page.locator('#spOffer')).toBeVisible();
    await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
    await page.evaluate(() => Promise.all(document.getAnimations()
      .filter((a) => a.effect.getComputedTiming().iterations !== Infinity).map((a) => a.finished)));
    await page.waitForTimeout(500);
    await page.screenshot({ path: path.join('test-results', 'splash-offer-760x460.png') });
  });
});

test.describe('library banner', () => {
  const TEXT = 'Hay una versión nueva del launcher: 1.2.0 (tienes la 1.1.0). Se reinicia y cierra los juegos abiertos.';

  for (const r of [
    { title: 'null', reply: { resolve: null } },
    { title: 'a failure', reply: { reject: 'Comando desconocido: update_pending' } },
  ]) {
    test(`update_pending answering ${r.title}: no banner`, async ({ page }) => {
      await fakeBridge(page, { seen: '1.1.0', replies: { update_pending: r.reply } });
      await page.goto('/');
      await expect.poll(() => callsOf(page, 'update_pending')).toHaveLength(1);
      await expect(page.locator('#updBanner')).toBeHidden();
    });
  }

  test('asked once the page is shown, not while it waits hidden behind the splash', async ({ page }) => {
    await page.addInitScript(() => {
      window.__vis = 'hidden';
      Object.defineProperty(document, 'visibilityState', { get: () => window.__vis });
    });
    await fakeBridge(page, { seen: '1.1.0', replies: { update_pending: { resolve: INFO } } });
    await page.goto('/');
    await expect(page.locator('#libVer')).toHaveText('1.1.0');
    await page.waitForTimeout(300);
    expect(await callsOf(page, 'update_pending')).toEqual([]);
    await page.evaluate(() => { window.__vis = 'visible'; document.dispatchEvent(new Event('visibilitychange')); });
    await expect(page.locator('#updBanner')).toBeVisible();
    await expect(page.locator('#updBanner .upd-text')).toHaveText(TEXT);
    expect(await callsOf(page, 'update_pending')).toHaveLength(1);
  });

  test('Actualizar ahora: disabled, percent from the events, Reintentar and the notice on failure, retry', async ({ page }) => {
    await fakeBridge(page, { seen: '1.1.0', replies: { update_pending: { resolve: INFO }, update_install: 'hold' } });
    await page.goto('/');
    const btn = page.locator('#updBanner button');
    await expect(btn).toHaveText('Actualizar ahora');
    await expect(page.locator('#updBanner .upd-text')).toHaveText(TEXT);
    await btn.click();
    await expect(btn).toBeDisabled();
    expect(await callsOf(page, 'update_install')).toHaveLength(1);
    const steps = [
      [{ bajado: 5242880, total: 10485760 }, 'Descargando… 50%'],
      [{ bajado: 1, total: 3 }, 'Descargando… 33%'],
      [{ bajado: 2, total: 3 }, 'Descargando… 67%'],
      [{ bajado: 4096, total: null }, 'Descargando…'],
    ];
    for (const [p, text] of steps) {
      await page.evaluate((p) => window.__emit('update-progress', p), p);
      await expect(btn).toHaveText(text);
    }
    const reason = 'No se pudo instalar la actualización: la descarga se cortó';
    await page.evaluate((r) => window.__held.update_install.reject(r), reason);
    await expect(btn).toBeEnabled();
    await expect(btn).toHaveText('Reintentar');
    await expect(page.locator('#toast')).toHaveText(reason);
    await expect(page.locator('#toast')).toHaveClass(/\bshow\b/);
    // A late event after the failure changes nothing.
    await page.evaluate(() => window.__emit('update-progress', { bajado: 1, total: 2 }));
    await expect(btn).toHaveText('Reintentar');

    await btn.click();
    await expect(btn).toBeDisabled();
    expect(await callsOf(page, 'update_install')).toHaveLength(2);
    await page.evaluate(() => window.__emit('update-progress', { bajado: 1, total: 2 }));
    await expect(btn).toHaveText('Descargando… 50%');
  });

  test('banner screenshot at 1180×760', async ({ page }) => {
    await page.setViewportSize({ width: 1180, height: 760 });
    await fakeBridge(page, { seen: '1.1.0', replies: { update_pending: { resolve: INFO } } });
    await page.goto('/');
    await expect(page.locator('#updBanner')).toBeVisible();
    await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
    await page.screenshot({ path: path.join('test-results', 'library-banner-1180x760.png') });
  });
});

test('Después on the splash, then the library banner offers the same update', async ({ page }) => {
  // A host stand-in with a pending slot that outlives the page (as the host's
  // does across its two windows): update_check fills it, update_pending reads it.
  await page.addInitScript((info) => {
    localStorage.setItem('velm.versionVista', '1.1.0');
    window.__calls = [];
    window.velmora = {
      invoke(name) {
        window.__calls.push(name);
        if (name === 'update_check') {
          sessionStorage.setItem('pending', JSON.stringify(info));
          return Promise.resolve(info);
        }
        if (name === 'update_pending') return Promise.resolve(JSON.parse(sessionStorage.getItem('pending')));
        return Promise.resolve(null);
      },
      listen() { return () => {}; },
      version() { return Promise.resolve('1.1.0'); },
      window: {},
    };
  }, { version: '1.3.0', actual: '1.1.0', notas: '## 1.3.0\n+ Algo nuevo' });
  await page.goto('/splash.html');
  await expect(page.locator('#spOfferTitle')).toHaveText('Nueva versión 1.3.0 disponible (tienes la 1.1.0)');
  await page.locator('#spLater').click();
  await expect.poll(() => page.evaluate(() => window.__calls)).toEqual(['update_check', 'finish_splash']);
  await page.goto('/');
  await expect(page.locator('#updBanner .upd-text'))
    .toHaveText('Hay una versión nueva del launcher: 1.3.0 (tienes la 1.1.0). Se reinicia y cierra los juegos abiertos.');
  await expect(page.locator('#updBanner button')).toHaveText('Actualizar ahora');
});
