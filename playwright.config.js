'use strict';
// Browser tests against `velmora --serve`, driving Debian's chromium. Never
// downloads a browser: the path comes from CHROMIUM_PATH or PATH.
const { defineConfig } = require('@playwright/test');
const { execFileSync } = require('node:child_process');
const path = require('node:path');

function chromiumPath() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  return '/usr/bin/chromium';
}

// One port per run, chosen by the caller or derived from the runner's process
// id; workers re-read this file and inherit the runner's environment.
if (!process.env.VELMORA_PORT) process.env.VELMORA_PORT = String(20000 + (process.pid % 20000));
const port = Number(process.env.VELMORA_PORT);
const bin = process.env.VELMORA_BIN || path.join(__dirname, 'build', 'velmora');

module.exports = defineConfig({
  testDir: 'tests/e2e',
  testMatch: '**/*.e2e.js',
  outputDir: 'test-results',
  timeout: 60_000,
  fullyParallel: true,
  workers: process.env.CI ? 4 : undefined,
  // A test on a controlled clock can miss its step on a starved CI machine;
  // a second try there is reported as flaky, never hidden.
  retries: process.env.CI ? 1 : 0,
  reporter: [['list']],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    browserName: 'chromium',
    launchOptions: {
      executablePath: chromiumPath(),
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
    },
    trace: 'off',
  },
  webServer: {
    command: `"${bin}" --serve --port ${port}`,
    url: `http://127.0.0.1:${port}/games/zbl/control.html`,
    reuseExistingServer: false,
    // browser mode makes its sound folder in the data folder: one of its own, not the home's
    env: { ...process.env, XDG_DATA_HOME: path.join(require('node:os').tmpdir(), 'velmora-e2e-data-' + port) },
    stdout: 'ignore',
    stderr: 'pipe',
    timeout: 30_000,
  },
});
