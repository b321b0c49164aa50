'use strict';
// The show's branding through the personalization window, with the real
// broadcast in the same browser: name, logo kinds, the operator's image,
// bad files, and the sound rows against a stand-in engine. Pictures go to
// test-results/branding/ for checking by eye.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openPanel, expectToast, state } = require('./helpers/panel-helpers');
const { toneWav } = require('./helpers/audio-render');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'branding');
const stored = (page) => page.evaluate(() => localStorage.getItem('zbl.marca'));

async function openBoth(page, context, opts) {
  const r = await openPanel(page, opts);
  const bc = await context.newPage({ viewport: { width: 1920, height: 1080 } });
  bc.on('pageerror', (e) => r.errors.push('broadcast: ' + e.message));
  await bc.goto('/games/zbl/broadcast.html');
  await bc.evaluate(() => document.fonts.ready);
  await expect(bc.locator('#hint')).toHaveClass(/gone/);
  await page.bringToFront();
  return { bc, errors: r.errors };
}

async function openWindow(page) {
  await page.click('#btnPersonalize');
  await expect(page.locator('#brandDlg')).toBeVisible();
}

// A PNG of w × h made by the browser, as a file for the chooser.
async function pngFile(page, w, h, name) {
  const b64 = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#ff4f9a';
    g.beginPath();
    g.ellipse(w / 2, h / 2, w * 0.45, h * 0.4, 0, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#fff';
    g.font = 'bold ' + Math.round(h / 5) + 'px sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText('MI LOGO', w / 2, h / 2);
    return c.toDataURL('image/png').split(',')[1];
  }, [w, h]);
  return { name, mimeType: 'image/png', buffer: Buffer.from(b64, 'base64') };
}

// Both logo places of the broadcast as seen.
function logos(bc) {
  return bc.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const vis = (e) => !e.hidden && getComputedStyle(e).display !== 'none';
    return {
      title: document.title,
      own: $('stage').classList.contains('brand-own'),
      top: { img: vis($('logoTop')), src: $('logoTop').getAttribute('src'), alt: $('logoTop').alt },
      topText: { shown: vis($('brandTop')), text: $('brandTop').textContent, kids: $('brandTop').children.length, size: $('brandTop').style.fontSize },
      wait: { img: vis($('logoWait')), src: $('logoWait').getAttribute('src') },
      waitText: { shown: vis($('brandWait')), text: $('brandWait').textContent, size: $('brandWait').style.fontSize },
    };
  });
}

async function shot(bc, name) {
  await bc.screenshot({ path: path.join(OUT, name + '.png'), animations: 'disabled' });
}

test('the window opens from the header, every change applies at once, "Listo" closes it', async ({ page, context }) => {
  const { bc, errors } = await openBoth(page, context);
  await expect(page.locator('#btnPersonalize')).toHaveAttribute('title', 'Logo, nombre del show y sonidos propios');
  await openWindow(page);
  await expect(page.locator('#brandDlg h2')).toHaveText('★ Personalización');

  // game keys are off while it is open
  const waiting = (await state(page)).waiting;
  await page.keyboard.press('KeyW');
  expect((await state(page)).waiting).toBe(waiting);

  // a show name with markup is text everywhere
  const name = '<img src=x onerror=alert(1)>Gala & <b>';
  expect(name.length).toBeLessThanOrEqual(40);
  await page.fill('#brName', name);
  await expect(page).toHaveTitle(name + ' — Panel de control');
  await expect(page.locator('#hdrName')).toHaveText(name.toUpperCase());
  await expect(page.locator('#hdr img:not(#hdrLogo)')).toHaveCount(0);
  await expect.poll(() => bc.title()).toBe(name + ' — Broadcast');

  await page.selectOption('#brMode', 'texto');
  await expect(page.locator('#brPrev .br-text')).toHaveText(name);
  await expect(page.locator('#hdrLogo')).toBeHidden();
  await expect.poll(() => logos(bc)).toMatchObject({
    own: false,
    top: { img: false, alt: name },
    topText: { shown: true, text: name, kids: 0, size: '41px' },
    waitText: { shown: true, text: name, size: '65px' },
  });
  expect(await bc.locator('#brandTop *, #brandWait *').count()).toBe(0);
  await shot(bc, 'texto-espera');
  await page.keyboard.press('Escape');
  await expect(page.locator('#brandDlg')).toBeHidden();
  await page.keyboard.press('Enter'); // round 1: the waiting screen goes
  await expect(bc.locator('#waiting')).toHaveClass(/\boff\b/);
  await shot(bc, 'texto');

  // the included logo: the name stays, since one is set
  await openWindow(page);
  await page.selectOption('#brMode', 'incluido:nubi');
  await expectToast(page, 'Logo: Nubela');
  await expect.poll(() => logos(bc)).toMatchObject({
    own: true, top: { img: true, src: 'img/logos/nubela.png' }, topText: { shown: false }, wait: { src: 'img/logos/nubela.png' },
  });
  await expect.poll(() => bc.evaluate(() => document.getElementById('logoTop').naturalWidth)).toBeGreaterThan(0);
  await shot(bc, 'incluido');
  await page.evaluate(() => window.zblTest.panel.act('setWaiting', true));
  await expect(bc.locator('#waiting')).not.toHaveClass(/\boff\b/);
  await shot(bc, 'incluido-espera');
  await page.evaluate(() => window.zblTest.panel.act('setWaiting', false));
  await page.screenshot({ path: path.join(OUT, 'ventana.png'), animations: 'disabled' });

  // the game's own logo
  await page.selectOption('#brMode', 'original');
  await expect.poll(() => logos(bc)).toMatchObject({ own: false, top: { img: true, src: 'img/ZBLv.png' }, wait: { src: 'img/ZBLv.png' } });
  await shot(bc, 'original');

  await page.click('#brDone');
  await expect(page.locator('#brandDlg')).toBeHidden();
  expect(JSON.parse(await stored(page))).toEqual({ name, logoMode: 'original', preset: 'nubi', logo: null });
  expect(errors).toEqual([]);
});

test('the included logo names a show without a name', async ({ page }) => {
  await openPanel(page);
  await openWindow(page);
  await page.selectOption('#brMode', 'incluido:nubi');
  await expectToast(page, 'Logo: Nubela');
  await expect(page.locator('#brName')).toHaveValue('Nubela');
  await expect(page).toHaveTitle('Nubela — Panel de control');
  await expect(page.locator('#hdrLogo')).toHaveAttribute('src', 'img/logos/nubela.png');
});

test('an operator\'s 4000 × 3000 image is stored at 1067 × 800 and shown on the broadcast', async ({ page, context }) => {
  const { bc, errors } = await openBoth(page, context);
  await openWindow(page);
  await page.setInputFiles('#brFile', await pngFile(page, 4000, 3000, 'grande.png'));
  await expectToast(page, 'Logo actualizado');
  const rec = JSON.parse(await stored(page));
  expect(rec.logoMode).toBe('imagen');
  expect(rec.logo).toMatch(/^data:image\/webp;base64,/);
  const size = await page.evaluate((src) => new Promise((resolve) => {
    const i = new Image();
    i.onload = () => resolve([i.naturalWidth, i.naturalHeight]);
    i.src = src;
  }), rec.logo);
  expect(size).toEqual([1067, 800]);
  await expect(page.locator('#brClear')).toBeEnabled();
  await expect(page.locator('#hdrLogo')).toHaveAttribute('src', rec.logo);
  await expect.poll(() => logos(bc)).toMatchObject({ own: true, top: { img: true, src: rec.logo }, wait: { img: true, src: rec.logo } });
  // fitted without distortion: top at most 940 wide and 220 high, waiting within 1300 × 640
  const boxes = await bc.evaluate(() => ['logoTop', 'logoWait'].map((id) => {
    const e = document.getElementById(id);
    return [e.offsetWidth, e.offsetHeight];
  }));
  expect(boxes[1][1]).toBe(640);
  expect(Math.abs(boxes[1][0] - (1067 * 640) / 800)).toBeLessThan(1);
  expect(boxes[0][1]).toBe(220);
  expect(Math.abs(boxes[0][0] - (1067 * 220) / 800)).toBeLessThan(1);
  await shot(bc, 'imagen-espera');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  await expect(bc.locator('#waiting')).toHaveClass(/\boff\b/);
  await shot(bc, 'imagen');

  // removing it brings the game's own logo back
  await openWindow(page);
  await page.click('#brClear');
  await expectToast(page, 'Imagen quitada: vuelve el logo original');
  await expect.poll(() => logos(bc)).toMatchObject({ own: false, top: { src: 'img/ZBLv.png' } });
  expect(JSON.parse(await stored(page))).toMatchObject({ logoMode: 'original', logo: null });
  expect(errors).toEqual([]);
});

test('a file that is not an image, or is empty, gives its message and stores nothing', async ({ page, context }) => {
  const { bc } = await openBoth(page, context);
  await openWindow(page);
  const cases = [
    [{ name: 'notas.txt', mimeType: 'text/plain', buffer: Buffer.from('hola') }, 'El archivo no es una imagen (usa PNG, JPG, WEBP o SVG)'],
    [{ name: 'vacio.png', mimeType: 'image/png', buffer: Buffer.alloc(0) }, 'No se pudo leer la imagen'],
    [{ name: 'falso.png', mimeType: 'image/png', buffer: Buffer.from('esto no es un png') }, 'No se pudo leer la imagen'],
  ];
  for (const [file, message] of cases) {
    await page.setInputFiles('#brFile', file);
    await expectToast(page, message);
    expect(await stored(page)).toBeNull();
  }
  // "Imagen propia" with no image opens the chooser; cancelled, both
  // windows keep the logo they showed
  await page.selectOption('#brMode', 'texto');
  await expect.poll(() => logos(bc)).toMatchObject({ topText: { shown: true, text: 'Zumbalo' } });
  const chooser = page.waitForEvent('filechooser');
  await page.selectOption('#brMode', 'imagen');
  await (await chooser).setFiles([]);
  await expect(page.locator('#brPrev')).toHaveText('Elige una imagen');
  expect(JSON.parse(await stored(page)).logoMode).toBe('imagen');
  await page.waitForTimeout(1000);
  await expect(page.locator('#hdrLogo')).toBeHidden();
  expect(await logos(bc)).toMatchObject({ topText: { shown: true }, top: { img: false } });
  // opened again, it shows the game's own logo
  await bc.reload();
  await expect.poll(() => logos(bc)).toMatchObject({ own: false, topText: { shown: false }, top: { img: true, src: 'img/ZBLv.png' } });
});

test('sound rows follow the engine: source, listen, upload per scope, remove', async ({ page }) => {
  await openPanel(page);
  await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.chooseTheme('navidad');
    // a stand-in for the engine's upload interface
    const ups = [];
    let told = null;
    Object.assign(window.__rec, {
      calls: window.__rec.calls,
      uploadsList: () => ups.map((u) => ({ ...u })),
      onUploadsChange: (fn) => { told = fn; },
      sourceOf(id) {
        const mine = ups.find((u) => u.id === id && u.scope === 'navidad') || ups.find((u) => u.id === id && u.scope === '*');
        if (mine) return { kind: 'subido', scope: mine.scope, name: mine.name, of: null };
        if (id === 'especificar') return { kind: 'igual', scope: null, name: null, of: 'repetida' };
        if (id === 'revelar') return { kind: 'tema', scope: 'navidad', name: null, of: null };
        return { kind: 'generado', scope: null, name: null, of: null };
      },
      upload(id, scope, file) {
        window.__rec.calls.push({ op: 'upload', id, scope, name: file.name });
        if (file.size === 0) return Promise.reject(new Error('Formato de audio no compatible'));
        ups.push({ key: scope + '/' + id, id, scope, name: file.name, size: file.size });
        setTimeout(() => told && told(), 0);
        return Promise.resolve(true);
      },
      removeUpload(id, scope) {
        const i = ups.findIndex((u) => u.id === id && u.scope === scope);
        ups.splice(i, 1);
        setTimeout(() => told && told(), 0);
        return Promise.resolve(true);
      },
      preview: (id) => { window.__rec.calls.push({ op: 'preview', id }); return true; },
      stopPreview: () => window.__rec.calls.push({ op: 'stopPreview' }),
    });
  });
  await openWindow(page);
  const row = (id) => page.locator('.snd-row[data-cue="' + id + '"]');
  await expect(page.locator('.snd-head')).toHaveText(['Juego', 'Dinero rápido', 'Música']);
  await expect(page.locator('.snd-row')).toHaveCount(35);
  await expect(row('especificar').locator('.snd-src')).toHaveText('Igual que «Respuesta repetida»');
  await expect(row('revelar').locator('.snd-src')).toHaveText('Del tema Navidad');
  await expect(page.locator('#sndScope option')).toHaveText(['Todos los temas', 'Solo el tema actual: Navidad']);

  await page.selectOption('#sndScope', 'navidad');
  await row('strike').locator('.snd-up').click();
  // the chooser is opened by the button; the file goes straight in here
  await page.setInputFiles('#sndFile', { name: '<i>buzz</i>.mp3', mimeType: 'audio/mpeg', buffer: Buffer.from('x') });
  await expectToast(page, 'Sonido guardado: <i>buzz</i>.mp3');
  await expect(row('strike').locator('.snd-src')).toHaveText('Tuyo (este tema): <i>buzz</i>.mp3');
  await expect(row('strike').locator('.snd-src b.own')).toHaveText('Tuyo');
  await expect(row('strike').locator('.snd-src i')).toHaveCount(0);
  await expect(row('strike').locator('.snd-up')).toHaveText('Cambiar…');
  await expect(row('strike').locator('.snd-del')).toBeEnabled();
  // for all themes there is no upload of its own, while the source stays
  await page.selectOption('#sndScope', '*');
  await expect(row('strike').locator('.snd-up')).toHaveText('Subir…');
  await expect(row('strike').locator('.snd-del')).toBeDisabled();
  await expect(row('strike').locator('.snd-src')).toHaveText('Tuyo (este tema): <i>buzz</i>.mp3');

  await row('tiempo').locator('.snd-up').click();
  await page.setInputFiles('#sndFile', { name: 'vacio.mp3', mimeType: 'audio/mpeg', buffer: Buffer.alloc(0) });
  await expectToast(page, 'No se pudo usar el archivo: Formato de audio no compatible');

  await row('musica-tema').locator('.snd-play').click();
  await expect.poll(() => page.evaluate(() => window.__rec.calls.filter((c) => c.op === 'preview').map((c) => c.id))).toEqual(['musica-tema']);

  await page.selectOption('#sndScope', 'navidad');
  await row('strike').locator('.snd-del').click();
  await expectToast(page, 'Listo: vuelve el sonido original');
  await expect(row('strike').locator('.snd-src')).toHaveText('Original');
  await page.click('#brDone');
  expect(await page.evaluate(() => window.__rec.calls.some((c) => c.op === 'stopPreview'))).toBe(true);
});

test('without the engine\'s upload interface the sound rows are shown disabled', async ({ page }) => {
  const { errors } = await openPanel(page);
  await openWindow(page);
  await expect(page.locator('.snd-row')).toHaveCount(35);
  await expect(page.locator('.snd-row .snd-up:disabled')).toHaveCount(35);
  await expect(page.locator('.snd-row .snd-del:disabled')).toHaveCount(35);
  await page.click('#brDone');
  expect(errors).toEqual([]);
});

test('with the game\'s own engine a sound is uploaded and removed', async ({ page }) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('/games/zbl/control.html');
  await page.waitForFunction(() => window.zblTest);
  await openWindow(page);
  const row = page.locator('.snd-row[data-cue="strike"]');
  await expect(row.locator('.snd-up')).toBeEnabled();
  await expect(row.locator('.snd-src')).toHaveText('Original');
  await expect(page.locator('.snd-row[data-cue="especificar"] .snd-src')).toHaveText('Igual que «Respuesta repetida»');
  await row.locator('.snd-up').click();
  await page.setInputFiles('#sndFile', { name: 'zumbido.wav', mimeType: 'audio/wav', buffer: toneWav(0.3, 8000, 8000) });
  await expect(row.locator('.snd-src')).toHaveText('Tuyo: zumbido.wav');
  await expect(row.locator('.snd-up')).toHaveText('Cambiar…');
  await page.locator('#brandDlg .dlg').evaluate((d) => { d.scrollTop = d.scrollHeight; });
  await page.screenshot({ path: path.join(OUT, 'ventana-sonidos.png'), animations: 'disabled' });
  await row.locator('.snd-del').click();
  await expect(row.locator('.snd-src')).toHaveText('Original');
  await expect(row.locator('.snd-del')).toBeDisabled();
  expect(errors).toEqual([]);
});
