#!/usr/bin/env node
'use strict';
/* global window, ZB, OfflineAudioContext -- the page.evaluate callbacks run in the page */
// Renders every effect cue to a WAV file, the way the panel would play it
// (whole mixer, default options), in headless chromium with an
// OfflineAudioContext against `velmora --serve`; prints peak and RMS of each.
//   VELMORA_BIN=build/velmora node scripts/audio-preview.js [out dir]
// Default out dir: build/artifacts/audio/. With sox on PATH its own reading of
// each file is printed too.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { startServer, launchBrowser } = require('../bench/lib/browser');

const ROOT = path.resolve(__dirname, '..');
const OUT = path.resolve(process.argv[2] || path.join(ROOT, 'build', 'artifacts', 'audio'));
const SR = 48000;

// file name, cue, argument
const RENDERS = [
  ['revelar', 'revelar', false], ['revelar-top', 'revelar', true], ['puntos', 'puntos'], ['revelarTarde', 'revelarTarde'],
  ['strike', 'strike'], ['cara', 'cara'], ['repetida', 'repetida'], ['especificar', 'especificar'], ['tiempo', 'tiempo'],
  ['ronda', 'ronda', 1], ['ronda-x2', 'ronda', 2], ['ronda-x3', 'ronda', 3], ['control', 'control'], ['robo', 'robo'],
  ['ganaRonda', 'ganaRonda'], ['ganador', 'ganador'], ['empate', 'empate'], ['tablero', 'tablero', 8], ['tablero-1', 'tablero', 1],
  ['esperaOn', 'esperaOn'], ['esperaOff', 'esperaOff'], ['nuevaPregunta', 'nuevaPregunta'], ['drEntra', 'drEntra'],
  ['drInicio', 'drInicio'], ['drTick', 'drTick'], ['drTickHi', 'drTickHi'], ['drListo', 'drListo'], ['drFin', 'drFin'],
  ['drTexto', 'drTexto'], ['drCero', 'drCero'], ['drGana', 'drGana'], ['drPierde', 'drPierde'], ['drJugador2', 'drJugador2'],
];

// A 16-bit PCM WAV file around interleaved little-endian samples.
function wav(data, channels, sr) {
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20); // PCM
  head.writeUInt16LE(channels, 22);
  head.writeUInt32LE(sr, 24);
  head.writeUInt32LE(sr * channels * 2, 28);
  head.writeUInt16LE(channels * 2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

// sox prints its statistics on stderr.
function soxStats(file) {
  const r = spawnSync('sox', [file, '-n', 'stats'], { encoding: 'utf8' });
  return r.status === 0 ? r.stderr : null;
}
const hasSox = () => {
  try {
    execFileSync('sox', ['--version'], { stdio: 'ignore' });
    return true;
  } catch (e) {
    return false;
  }
};

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const { proc, base } = await startServer();
  const browser = await launchBrowser();
  const sox = hasSox();
  try {
    const page = await browser.newPage();
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.ZB && window.ZB.createSound);
    const known = await page.evaluate(() => Object.keys(ZB.Sound.kit.SFX));
    const missing = known.filter((c) => !RENDERS.some((r) => r[1] === c));
    if (missing.length) throw new Error('no render for ' + missing.join(', '));

    const db = (x) => (x > 0 ? (20 * Math.log10(x)).toFixed(1) : '-inf');
    console.log(`${'file'.padEnd(22)}${'length s'.padEnd(10)}${'peak dBFS'.padEnd(11)}${'RMS dBFS'.padEnd(10)}${'audible to s'.padEnd(14)}${sox ? 'sox: Pk / RMS lev dB' : ''}`);
    for (const [name, cue, arg] of RENDERS) {
      const r = await page.evaluate(async ({ cue, arg, sr }) => {
        const ctx = new OfflineAudioContext(2, sr * 11, sr);
        const S = ZB.createSound({ context: ctx, storage: null });
        S.unlock();
        S.play(cue, arg);
        const buf = await ctx.startRendering();
        const ch = [buf.getChannelData(0), buf.getChannelData(1)];
        // trim the silence after the reverb tail (below -100 dBFS)
        let end = 0;
        for (let i = ch[0].length - 1; i >= 0; i--) {
          if (Math.abs(ch[0][i]) > 1e-5 || Math.abs(ch[1][i]) > 1e-5) {
            end = i + 1;
            break;
          }
        }
        let peak = 0, sum = 0, audible = 0;
        const w = sr / 100;
        for (let i = 0; i < end; i += w) {
          let s = 0;
          for (let j = i; j < Math.min(end, i + w); j++) {
            s += ch[0][j] * ch[0][j] + ch[1][j] * ch[1][j];
            peak = Math.max(peak, Math.abs(ch[0][j]), Math.abs(ch[1][j]));
          }
          sum += s;
          if (Math.sqrt(s / (2 * w)) > 0.001) audible = (i + w) / sr; // -60 dBFS
        }
        // interleaved 16-bit samples, handed over as base64
        const pcm = new Int16Array(end * 2);
        for (let i = 0; i < end; i++) {
          for (let c = 0; c < 2; c++) pcm[i * 2 + c] = Math.round(Math.max(-1, Math.min(1, ch[c][i])) * 32767);
        }
        const bytes = new Uint8Array(pcm.buffer);
        let bin = '';
        for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return { peak, rms: Math.sqrt(sum / (2 * Math.max(1, end))), audible, seconds: end / sr, pcm: btoa(bin) };
      }, { cue, arg, sr: SR });
      const file = path.join(OUT, name + '.wav');
      fs.writeFileSync(file, wav(Buffer.from(r.pcm, 'base64'), 2, SR));
      let soxText = '';
      if (sox) {
        const st = soxStats(file) || '';
        const pk = /Pk lev dB\s+(\S+)/.exec(st);
        const rms = /RMS lev dB\s+(\S+)/.exec(st);
        soxText = `${pk ? pk[1] : '?'} / ${rms ? rms[1] : '?'}`;
      }
      console.log(`${(name + '.wav').padEnd(22)}${r.seconds.toFixed(2).padEnd(10)}${db(r.peak).padEnd(11)}${db(r.rms).padEnd(10)}${r.audible.toFixed(2).padEnd(14)}${soxText}`);
    }
    console.log(`written to ${path.relative(process.cwd(), OUT) || '.'}/ (${SR} Hz, 16-bit stereo)`);
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
