'use strict';
// The news dialog in a browser: by itself at the first start of a version,
// on request from the footer, "Ver todas las versiones", closing, a missing
// notes file and notes with markup.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { fakeBridge } = require('./helpers/launcher-bridge');

const dlg = (page) => page.locator('#newsDlg');
const heads = (page) => page.locator('#newsBody .rn-head');
const seenValue = (page) => page.evaluate(() => localStorage.getItem('velm.versionVista'));

test.describe('news at the first start of a version', () => {
  const cases = [
    { title: 'a new installation: this version only', seen: null, version: '1.1.0',
      heading: 'Novedades de la versión 1.1.0', versions: ['Versión 1.1.0 2026-12-17'] },
    { title: 'after an update from 1.0.1 to 1.1.0: the versions since', seen: '1.0.1', version: '1.1.0',
      heading: '¡Actualizado a la versión 1.1.0!', versions: ['Versión 1.1.0 2026-12-17', 'Versión 1.0.2 2026-11-10'] },
    { title: 'after an update from 1.0.0 to 1.0.2 (newer notes left out)', seen: '1.0.0', version: '1.0.2',
      heading: '¡Actualizado a la versión 1.0.2!', versions: ['Versión 1.0.2 2026-11-10', 'Versión 1.0.1 2026-11-09'] },
  ];
  for (const c of cases) {
    test(c.title, async ({ page }) => {
      await fakeBridge(page, { seen: c.seen, version: c.version });
      await page.goto('/');
      await expect(dlg(page)).toBeVisible();
      await expect(page.locator('#newsTitle')).toHaveText(c.heading);
      await expect(heads(page)).toHaveText(c.versions);
      await expect(page.locator('#newsAll')).toBeVisible();
      expect(await seenValue(page)).toBe(c.version);
    });
  }

  for (const seen of ['1.1.0', '1.1', '1.2.0']) {
    test(`stored ${seen} with version 1.1.0: no dialog`, async ({ page }) => {
      await fakeBridge(page, { seen });
      await page.goto('/');
      await expect(page.locator('#libVer')).toHaveText('1.1.0');
      await page.waitForTimeout(300);
      await expect(dlg(page)).toBeHidden();
      expect(await seenValue(page)).toBe('1.1.0');
    });
  }

  test('a store that refuses writes still shows the notes once', async ({ page }) => {
    await fakeBridge(page, { seen: null });
    await page.addInitScript(() => {
      Storage.prototype.setItem = () => { throw new Error('QuotaExceededError'); };
    });
    await page.goto('/');
    await expect(page.locator('#newsTitle')).toHaveText('Novedades de la versión 1.1.0');
  });

  test('without the bridge nothing opens by itself', async ({ page }) => {
    await page.goto('/');
    await page.waitForTimeout(300);
    await expect(dlg(page)).toBeHidden();
    expect(await seenValue(page)).toBeNull();
  });
});

test.describe('news on request', () => {
  test('Novedades lists every version; ✕ and Escape close it', async ({ page }) => {
    await page.goto('/');
    await page.locator('#lnkNews').click();
    await expect(dlg(page)).toBeVisible();
    await expect(page.locator('#newsTitle')).toHaveText('Novedades');
    await expect(heads(page)).toHaveText(['Versión 1.1.0 2026-12-17', 'Versión 1.0.2 2026-11-10',
      'Versión 1.0.1 2026-11-09', 'Versión 1.0.0 2026-11-08']);
    await expect(page.locator('#newsAll')).toBeHidden();
    const first = page.locator('#newsBody .rn-section').first();
    await expect(first.locator('.rn-tag')).toHaveText(['Añadido', 'Corregido']);
    await expect(first.locator('.rn-anadido .rn-tag')).toHaveCSS('color', 'rgb(47, 214, 184)');
    await expect(page.locator('#newsDlg .dlg-x')).toHaveAttribute('title', 'Cerrar');
    await page.locator('#newsDlg .dlg-x').click();
    await expect(dlg(page)).toBeHidden();
    await page.locator('#lnkNews').click();
    await expect(dlg(page)).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(dlg(page)).toBeHidden();
  });

  test('Ver todas las versiones after the update notes shows them all', async ({ page }) => {
    await fakeBridge(page, { seen: '1.0.1' });
    await page.goto('/');
    await expect(heads(page)).toHaveCount(2);
    await page.locator('#newsAll').click();
    await expect(page.locator('#newsTitle')).toHaveText('Novedades');
    await expect(heads(page)).toHaveCount(4);
    await expect(page.locator('#newsAll')).toBeHidden();
  });

  test('a missing notes file: Sin notas.', async ({ page }) => {
    await page.route('**/novedades.txt', (route) => route.fulfill({ status: 404, body: '' }));
    await page.goto('/');
    await page.locator('#lnkNews').click();
    await expect(page.locator('#newsBody')).toHaveText('Sin notas.');
  });

  test('notes with markup are shown as text; a section without items says so', async ({ page }) => {
    const notes = '## 9.0 · <i>pronto</i>\n+ <img src=x onerror="window.__bad=1">\n## 8.0\n';
    await page.route('**/novedades.txt', (route) => route.fulfill({ status: 200, contentType: 'text/plain; charset=utf-8', body: notes }));
    await page.goto('/');
    await page.locator('#lnkNews').click();
    await expect(heads(page)).toHaveText(['Versión 9.0 <i>pronto</i>', 'Versión 8.0']);
    await expect(page.locator('#newsBody li')).toHaveText(['<img src=x onerror="window.__bad=1">']);
    await expect(page.locator('#newsBody .rn-empty')).toHaveText('Mejoras y correcciones.');
    expect(await page.locator('#newsBody img, #newsBody i').count()).toBe(0);
    expect(await page.evaluate(() => window.__bad)).toBeUndefined();
  });
});

test('news dialog screenshot at 1180×760', async ({ page }) => {
  await page.setViewportSize({ width: 1180, height: 760 });
  await fakeBridge(page, { seen: '1.0.1' });
  await page.goto('/');
  await expect(heads(page)).toHaveCount(2);
  await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
  await page.screenshot({ path: path.join('test-results', 'news-dialog-1180x760.png') });
});
