'use strict';
// Pictures of the settings dialog and the question editor, kept as test
// artifacts (test-results/dialogs/*.png) for checking the look by eye.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openPanel, act } = require('./helpers/panel-helpers');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'dialogs');

test.describe('dialog pictures', () => {
  test.use({ viewport: { width: 1280, height: 860 } });

  test('settings', async ({ page }) => {
    await openPanel(page);
    await page.click('#btnSettings');
    await expect(page.locator('#settingsDlg')).toBeVisible();
    await page.click('#setRestore');
    await page.screenshot({ path: path.join(OUT, 'settings-top.png'), animations: 'disabled' });
    await page.locator('#settingsDlg .dlg').evaluate((d) => { d.scrollTop = d.scrollHeight; });
    await page.screenshot({ path: path.join(OUT, 'settings-bottom.png'), animations: 'disabled' });
  });

  test('editor, game question in play', async ({ page }) => {
    await openPanel(page);
    await page.evaluate(() => window.zblTest.panel.mainAction());
    await act(page, 'reveal', 2);
    await page.click('#btnEditQ');
    await expect(page.locator('#editorDlg')).toBeVisible();
    await page.screenshot({ path: path.join(OUT, 'editor-game.png'), animations: 'disabled' });
  });

  test('editor, Fast Money tab', async ({ page }) => {
    await openPanel(page);
    await page.evaluate(() => window.zblTest.panel.openEditor('fm'));
    await page.fill('.ed-row >> nth=0 >> .ed-v', 'uno');
    await page.keyboard.press('Control+Enter');
    await expect(page.locator('#edNote')).toContainText('Avisos:');
    await page.screenshot({ path: path.join(OUT, 'editor-fm.png'), animations: 'disabled' });
  });

  test('narrow window', async ({ page }) => {
    await page.setViewportSize({ width: 820, height: 900 });
    await openPanel(page);
    await page.click('#btnEditQ');
    await page.screenshot({ path: path.join(OUT, 'editor-narrow.png'), animations: 'disabled' });
  });
});
