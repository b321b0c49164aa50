'use strict';
// Browser mode as a browser sees it: every lookup fallback and content type.
const { test, expect } = require('@playwright/test');

test.describe('browser mode', () => {
  test('answers the lookup fallbacks with the right content types', async ({ request }) => {
    const cases = [
      { path: '/games/zbl/control.html', type: 'text/html; charset=utf-8', body: 'Zumbalo' },
      { path: '/games/zbl/control', type: 'text/html; charset=utf-8', body: 'Zumbalo' },
      { path: '/games/zbl/rules/game.js', type: 'text/javascript; charset=utf-8', body: 'ZB' },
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
    expect(await page.evaluate(() => typeof window.ZB)).toBe('object');
  });
});
