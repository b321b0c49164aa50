'use strict';
// The support dialog in a browser: contacts, the description check, the
// report sent through open_external (WhatsApp and mail links), the clipboard,
// a refused link, and the page without the bridge.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { fakeBridge, callsOf } = require('./helpers/launcher-bridge');

const PC = { equipo: 'SALA-EVENTOS', windows: 'Windows 11 Pro 24H2 (build 26100)' };
const urls = async (page) => (await callsOf(page, 'open_external')).map((c) => c.args.url);

async function openSupport(page, opts = {}) {
  await fakeBridge(page, { seen: '1.1.0', replies: { support_info: { resolve: PC } }, ...opts });
  await page.clock.install({ time: new Date(2026, 11, 19, 9, 5, 0) });
  await page.goto('/');
  await expect(page.locator('#libVer')).toHaveText(opts.version || '1.1.0');
  await page.locator('#lnkSupport').click();
  await expect(page.locator('#supportDlg')).toBeVisible();
}

test('contacts, hours, problem types and the technical data', async ({ page }) => {
  await openSupport(page);
  await expect(page.locator('#supportTitle')).toHaveText('Soporte');
  await expect(page.locator('.contact .c-label')).toHaveText(['WhatsApp', 'Correo']);
  await expect(page.locator('#supWaNum')).toHaveText('55 1234 5678');
  await expect(page.locator('#supMailAddr')).toHaveText('ayuda@velmora.test');
  await expect(page.locator('#supHours')).toBeVisible();
  await expect(page.locator('#supType option')).toHaveText(['No abre un juego o se cierra', 'Pantalla del público / proyector',
    'Sonido o música', 'Preguntas o archivo CSV', 'Actualización del launcher', 'Otro']);
  await expect(page.locator('#supType')).toHaveValue('No abre un juego o se cierra');
  await expect(page.locator('#supDesc')).toHaveAttribute('placeholder', 'Ej.: al abrir la pantalla del público se queda en negro');
  await expect(page.locator('#supCopy')).toHaveAttribute('title', 'Copiar el reporte para pegarlo donde quieras');
  expect(await page.locator('#supTech').textContent()).toBe(
    'Launcher: v1.1.0\nEquipo: SALA-EVENTOS · Windows 11 Pro 24H2 (build 26100)\nFecha: 2026-12-19 09:05');
  expect(await callsOf(page, 'support_info')).toHaveLength(1);
});

test('without support_info the technical data has two lines', async ({ page }) => {
  await openSupport(page, { replies: { support_info: { reject: 'Comando desconocido: support_info' } } });
  expect(await page.locator('#supTech').textContent()).toBe('Launcher: v1.1.0\nFecha: 2026-12-19 09:05');
});

test('contact buttons: a greeting in WhatsApp, a mail with a subject and no body', async ({ page }) => {
  await openSupport(page, { chatPrefix: 'https://chat.example/' });
  await page.locator('#supWa').click();
  await page.locator('#supMail').click();
  await expect.poll(() => urls(page)).toEqual([
    'https://chat.example/525512345678?text=Hola%2C%20necesito%20ayuda%20con%20Velmora.',
    'mailto:ayuda@velmora.test?subject=Ayuda%20con%20Velmora',
  ]);
});

test('a description of 4 characters: the error line, the focus, nothing opens; a valid one clears it', async ({ page }) => {
  await openSupport(page);
  await page.locator('#supDesc').fill('  hola \n ');
  for (const id of ['#supSendWa', '#supSendMail', '#supCopy']) {
    await page.locator('#supDesc').blur();
    await page.locator(id).click();
    await expect(page.locator('#supErr')).toHaveText('Cuéntanos brevemente qué pasó.');
    await expect(page.locator('#supDesc')).toBeFocused();
  }
  expect(await urls(page)).toEqual([]);
  await expect(page.locator('#toast')).not.toHaveClass(/\bshow\b/);
  await page.locator('#supDesc').fill('holas');
  await page.locator('#supSendWa').click();
  await expect(page.locator('#supErr')).toHaveText('');
  await expect.poll(() => urls(page)).toHaveLength(1);
});

const REPORT = 'Reporte de problema — Velmora\nTipo: Sonido o música\n\nNo se oyó la música.\nDespués, silencio.\n\n' +
  '— Datos técnicos —\nLauncher: v1.1.0\nEquipo: SALA-EVENTOS · Windows 11 Pro 24H2 (build 26100)\nFecha: 2026-12-19 09:05';

test('the report by WhatsApp and by mail: UTF-8 percent-encoding, line breaks as %0A', async ({ page }) => {
  await openSupport(page);
  await page.locator('#supType').selectOption('Sonido o música');
  await page.locator('#supDesc').fill('  No se oyó la música.\nDespués, silencio.  ');
  await page.locator('#supSendWa').click();
  await page.locator('#supSendMail').click();
  await expect.poll(() => urls(page)).toHaveLength(2);
  const [wa, mail] = await urls(page);
  expect(wa).toBe('https://wa.me/525512345678?text=' + encodeURIComponent(REPORT));
  expect(wa).toContain('oy%C3%B3');
  expect(wa).toContain('m%C3%BAsica.%0ADespu%C3%A9s');
  expect(mail).toBe('mailto:ayuda@velmora.test?subject=' + encodeURIComponent('Reporte: Sonido o música') +
    '&body=' + encodeURIComponent(REPORT));
  expect(decodeURIComponent(mail.split('&body=')[1])).toBe(REPORT);
});

test('a refused link: its text as the notice, the report stays', async ({ page }) => {
  await openSupport(page, { replies: { support_info: { resolve: PC }, open_external: { reject: 'Enlace no permitido' } } });
  await page.locator('#supDesc').fill('Se cerró el panel.');
  await page.locator('#supSendWa').click();
  await expect(page.locator('#toast')).toHaveText('Enlace no permitido');
  await expect(page.locator('#toast')).toHaveClass(/\bshow\b/);
  await expect(page.locator('#supDesc')).toHaveValue('Se cerró el panel.');
  await expect(page.locator('#supportDlg')).toBeVisible();
});

test('Copiar puts the report on the clipboard', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openSupport(page);
  await page.locator('#supType').selectOption('Sonido o música');
  await page.locator('#supDesc').fill('No se oyó la música.\nDespués, silencio.');
  await page.locator('#supCopy').click();
  await expect(page.locator('#toast')).toHaveText('Reporte copiado: pégalo en WhatsApp o en un correo');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(REPORT);
  expect(await urls(page)).toEqual([]);
});

for (const how of ['missing', 'refusing']) {
  test(`Copiar with a clipboard ${how}: No se pudo copiar`, async ({ page }) => {
    await page.addInitScript((how) => {
      const clip = how === 'missing' ? undefined : { writeText: () => Promise.reject(new Error('NotAllowedError')) };
      Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => clip, configurable: true });
    }, how);
    await openSupport(page);
    await page.locator('#supDesc').fill('Algo pasó aquí.');
    await page.locator('#supCopy').click();
    await expect(page.locator('#toast')).toHaveText('No se pudo copiar');
  });
}

test('closing keeps what was typed; opening again refreshes the technical data', async ({ page }) => {
  await openSupport(page);
  await page.locator('#supDesc').fill('Texto a medias');
  await page.keyboard.press('Escape');
  await expect(page.locator('#supportDlg')).toBeHidden();
  await page.clock.runFor(7 * 60 * 1000);
  await page.locator('#lnkSupport').click();
  await expect(page.locator('#supDesc')).toHaveValue('Texto a medias');
  expect(await page.locator('#supTech').textContent()).toContain('Fecha: 2026-12-19 09:12');
  await page.locator('#supportDlg .dlg-x').click();
  await expect(page.locator('#supportDlg')).toBeHidden();
});

test('without the bridge the links open in a new browser window, with the default addresses', async ({ page }) => {
  await page.addInitScript(() => {
    window.__opened = [];
    window.open = (url, target) => { window.__opened.push([url, target]); return null; };
  });
  await page.goto('/');
  await page.locator('#lnkSupport').click();
  await expect(page.locator('#supMailAddr')).toHaveText('soporte@velmora.app');
  expect(await page.locator('#supTech').textContent()).toMatch(/^Launcher: v\?\nFecha: \d{4}-\d\d-\d\d \d\d:\d\d$/);
  await page.locator('#supWa').click();
  await page.locator('#supMail').click();
  expect(await page.evaluate(() => window.__opened)).toEqual([
    ['https://wa.me/525512345678?text=Hola%2C%20necesito%20ayuda%20con%20Velmora.', '_blank'],
    ['mailto:soporte@velmora.app?subject=Ayuda%20con%20Velmora', '_blank'],
  ]);
});

test('support dialog screenshot at 1180×760', async ({ page }) => {
  await page.setViewportSize({ width: 1180, height: 760 });
  await openSupport(page);
  await page.locator('#supDesc').fill('hola');
  await page.locator('#supSendWa').click();
  await page.locator('.sup-tech summary').click();
  await page.screenshot({ path: path.join('test-results', 'support-dialog-1180x760.png') });
});
