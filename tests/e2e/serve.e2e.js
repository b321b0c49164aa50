'use strict';
// Browser mode as a browser sees it: every lookup fallback and content type.
const { test, expect } = require('@playwright/test');

test.describe('browser mode', () => {
  test('answers the lookup fallbacks with the right content types', async ({ request }) => {
    const cases = [
      { path: '/games/zbl/control.html', type: 'text/html; charset=utf-8', body: 'Zumbalo' },
      { path: '/games/zbl/control', type: 'text/html; charset=utf-8', body: 'Zumbalo' },
      { path: '/games/zbl/rules/game.js', type: 'text/javascript; charset=utf-8', body: 'export function newGame' },
      { path: '/games/zbl/fonts/orbitron-700.woff2', type: 'font/woff2' },
      { path: '/games/zbl/fonts/dseg7-bold.woff2', type: 'font/woff2' },
    ];
    for (const c of cases) {
      const res = await request.get(c.path);
      expect(res.status(), c.path).toBe(200);
      expect(res.headers()['content-type'], c.path).toBe(c.type);
      expect(res.headers()['cache-control']).toBe('no-store');
      if (c.body) expect(await res.text()).toContain(c.body);
    }
  });

  test('refuses other methods and NUL bytes, and never leaves the store', async ({ request }) => {
    expect((await request.post('/games/zbl/control.html')).status()).toBe(405);
    expect((await request.delete('/')).status()).toBe(405);
    expect((await request.get('/a%00b')).status()).toBe(400);
    const res = await request.get('/..%2F..%2F..%2Fetc%2Fpasswd');
    expect(await res.text()).not.toContain('root:');
    const head = await request.head('/games/zbl/control.html');
    expect(head.status()).toBe(200);
    expect(await head.text()).toBe('');
  });

  test('a page loads its scripts in a real browser', async ({ page }) => {
    await page.goto('/games/zbl/control.html');
    // the panel publishes its test handle once its modules have started
    await page.waitForFunction(() => window.zblTest);
    expect(await page.evaluate(() => typeof window.zblTest)).toBe('object');
  });

  test('another Host is refused: a page elsewhere cannot read ours through a rebound name', async ({ request, baseURL }) => {
    const port = new URL(baseURL).port;
    for (const [host, status] of [[`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200], [`rebound.example:${port}`, 403], ['rebound.example', 403]]) {
      const res = await request.get('/index.html', { headers: { Host: host } });
      expect(res.status(), host).toBe(status);
      if (status === 403) expect(await res.text()).not.toContain('Tus juegos');
    }
  });
});

test.describe('content security policy', () => {
  const pages = ['/index.html', '/splash.html', '/games/zbl/control.html', '/games/zbl/broadcast.html', '/games/zbl/'];

  test('every page comes with it and runs without one violation', async ({ page }) => {
    await page.addInitScript(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        window.__violations.push(e.violatedDirective + ' ' + e.blockedURI);
      });
    });
    const refused = [];
    page.on('console', (msg) => { if (/Content Security Policy/i.test(msg.text())) refused.push(msg.text()); });
    for (const path of pages) {
      const res = await page.goto(path);
      const policy = (await res.request().response()).headers()['content-security-policy'] || '';
      expect(policy, path).toContain("script-src 'self'");
      expect(policy, path).toContain("frame-src 'none'");
      expect(policy, path).toContain("object-src 'none'");
      await page.waitForLoadState('load');
      await page.waitForTimeout(500);
      expect(await page.evaluate(() => window.__violations), path).toEqual([]);
    }
    expect(refused).toEqual([]);
  });

  test('an inline script, a frame and a plugin are refused', async ({ page }) => {
    await page.goto('/index.html');
    const out = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
      window.__inline = false;
      const s = document.createElement('script');
      s.textContent = 'window.__inline = true;';
      document.head.appendChild(s);
      const f = document.createElement('iframe');
      f.src = 'data:text/html,<p>x</p>';
      document.body.appendChild(f);
      const o = document.createElement('object');
      o.data = '/img/velmo.png';
      document.body.appendChild(o);
      setTimeout(() => resolve({ inline: window.__inline, seen: [...new Set(seen)].sort() }), 500);
    }));
    expect(out.inline).toBe(false);
    expect(out.seen).toEqual(expect.arrayContaining(['script-src-elem', 'frame-src', 'object-src']));
  });
});
