'use strict';
// Shared plumbing of the browser benchmarks: browser mode on a free port,
// Debian's chromium, and a nearest-rank percentile.
const { chromium } = require('@playwright/test');
const { spawn } = require('node:child_process');
const path = require('node:path');

const BIN = process.env.VELMORA_BIN || path.join(__dirname, '..', '..', 'build', 'velmora');
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

// Starts `velmora --serve --port 0` (VELMORA_BIN, or the build given);
// resolves with the process and the base address it printed (no trailing "/").
function startServer(bin = BIN) {
  return new Promise((resolve, reject) => {
    const proc = spawn(bin, ['--serve', '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('velmora --serve printed no address: ' + out)), 15000);
    const onData = (chunk) => {
      out += chunk;
      const m = /abre (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ proc, base: m[1] });
      }
    };
    proc.stdout.on('data', onData);
    proc.stderr.on('data', onData);
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error('velmora --serve ended early (' + code + '): ' + out)));
  });
}

function launchBrowser(extraArgs = []) {
  return chromium.launch({ executablePath: CHROMIUM, args: ['--disable-gpu', '--no-first-run', ...extraArgs] });
}

function percentile(list, p) {
  const s = [...list].sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))];
}

module.exports = { startServer, launchBrowser, percentile };
