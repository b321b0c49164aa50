#!/usr/bin/env node
'use strict';
/* global window, OfflineAudioContext -- the page.evaluate callbacks run in the page */
// Renders every effect cue to a WAV file, the way the panel would play it
// (whole mixer, default options), in headless chromium with an
// OfflineAudioContext against `velmora --serve`; prints peak and RMS of each.
// Then every music track under every theme, 20 s each
// (musica-<track>-<theme>.wav, with the tempo measured from its onsets), and
// each theme kit's own cues (<cue>-<theme>.wav).
//   VELMORA_BIN=build/velmora node scripts/audio-preview.js [out dir]
// Default out dir: build/artifacts/audio/. With sox on PATH its own reading of
// each file is printed too. Every render's integrated and loudest momentary
// loudness (LUFS) is printed beside it, the Fast Money ticks' margin over each
// theme's background in the ticks' band, and all of it is written to
// loudness.json in the out dir.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { startServer, launchBrowser } = require('../bench/lib/browser');
const { musicProbe, stepFit, THEMES, TRACKS, BPM, KIT_CUES } = require('../tests/e2e/helpers/audio-render');

const ROOT = path.resolve(__dirname, '..');
const OUT = path.resolve(process.argv[2] || path.join(ROOT, 'build', 'artifacts', 'audio'));
const SR = 48000;

// file name, cue, argument
const RENDERS = [
  ['revelar', 'revelar', false], ['revelar-top', 'revelar', true], ['puntos', 'puntos'], ['revelarTarde', 'revelarTarde'],
  ['strike', 'strike'], ['cara', 'cara'], ['repetida', 'repetida'], ['especificar', 'especificar'], ['tiempo', 'tiempo'],
  ['ronda', 'ronda', 1], ['ronda-x2', 'ronda', 2], ['ronda-x3', 'ronda', 3], ['control', 'control'], ['robo', 'robo'],
  ['ganaRonda', 'ganaRonda'], ['ganador', 'ganador'], ['empate', 'empate'], ['tablero', 'tablero', 8], ['tablero-1', 'tablero', 1],
  ['esperaOn', 'esperaOn'], ['esperaOff', 'esperaOff'], ['nuevaPregunta', 'nuevaPregunta'], ['pulsador', 'pulsador'], ['drEntra', 'drEntra'],
  ['drInicio', 'drInicio'], ['drTick', 'drTick'], ['drTickHi', 'drTickHi'], ['drListo', 'drListo'], ['drFin', 'drFin'],
  ['drTexto', 'drTexto'], ['drCero', 'drCero'], ['drGana', 'drGana'], ['drPierde', 'drPierde'], ['drJugador2', 'drJugador2'],
];

const { wav } = require('../tests/e2e/helpers/audio-render');
const { loudness, bandLevels, percentile, fromPcm } = require('../tests/e2e/helpers/loudness');
const MUSIC_SECONDS = 20;
// where the clock ticks have their energy
const TICK_BAND = [1000, 4000];
const lu = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-inf');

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
    await page.addInitScript(musicProbe);
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.zblTest);
    const known = await page.evaluate(() => Object.keys(window.zblTest.sound.kit.SFX));
    const missing = known.filter((c) => !RENDERS.some((r) => r[1] === c));
    if (missing.length) throw new Error('no render for ' + missing.join(', '));

    const db = (x) => (x > 0 ? (20 * Math.log10(x)).toFixed(1) : '-inf');
    const table = { cues: {}, tracks: {}, kitCues: {}, ticks: {} };
    const measure = (pcm) => loudness(fromPcm(pcm), SR);
    console.log(`${'file'.padEnd(22)}${'length s'.padEnd(10)}${'peak dBFS'.padEnd(11)}${'RMS dBFS'.padEnd(10)}${'audible to s'.padEnd(14)}${'LUFS I / M max'.padEnd(16)}${sox ? 'sox: Pk / RMS lev dB' : ''}`);
    for (const [name, cue, arg] of RENDERS) {
      const r = await page.evaluate(async ({ cue, arg, sr }) => {
        const { createSound } = await import('/games/zbl/audio/engine.js');
        const ctx = new OfflineAudioContext(2, sr * 11, sr);
        const S = createSound({ context: ctx, storage: null });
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
      const pcm = Buffer.from(r.pcm, 'base64');
      fs.writeFileSync(file, wav(pcm, 2, SR));
      const L = measure(pcm);
      table.cues[name] = L;
      if (cue === 'drTick' || cue === 'drTickHi') table.ticks[name] = Math.max(...bandLevels(fromPcm(pcm), SR, ...TICK_BAND));
      let soxText = '';
      if (sox) {
        const st = soxStats(file) || '';
        const pk = /Pk lev dB\s+(\S+)/.exec(st);
        const rms = /RMS lev dB\s+(\S+)/.exec(st);
        soxText = `${pk ? pk[1] : '?'} / ${rms ? rms[1] : '?'}`;
      }
      console.log(`${(name + '.wav').padEnd(22)}${r.seconds.toFixed(2).padEnd(10)}${db(r.peak).padEnd(11)}${db(r.rms).padEnd(10)}${r.audible.toFixed(2).padEnd(14)}${(lu(L.integrated) + ' / ' + lu(L.momentaryMax)).padEnd(16)}${soxText}`);
    }

    const soxLevels = (file) => {
      if (!sox) return '';
      const st = soxStats(file) || '';
      const pk = /Pk lev dB\s+(\S+)/.exec(st);
      const rms = /RMS lev dB\s+(\S+)/.exec(st);
      return `${pk ? pk[1] : '?'} / ${rms ? rms[1] : '?'}`;
    };
    const write = (name, r) => {
      const file = path.join(OUT, name + '.wav');
      r.channels = fromPcm(Buffer.from(r.pcm, 'base64'));
      r.loud = loudness(r.channels, SR);
      fs.writeFileSync(file, wav(Buffer.from(r.pcm, 'base64'), 2, SR));
      return file;
    };
    const loudText = (r) => (lu(r.loud.integrated) + ' / ' + lu(r.loud.momentaryMax)).padEnd(16);
    const level = (x) => (x > -299 ? x.toFixed(1) : '-inf');

    console.log(`\nmusic, ${MUSIC_SECONDS} s of each track under each theme:`);
    console.log(`${'file'.padEnd(32)}${'peak dBFS'.padEnd(11)}${'RMS dBFS'.padEnd(10)}${'bpm'.padEnd(8)}${'measured'.padEnd(10)}${'LUFS I / M max'.padEnd(16)}${sox ? 'sox: Pk / RMS lev dB' : ''}`);
    for (const theme of THEMES) {
      for (const cue of TRACKS) {
        const r = await page.evaluate((o) => window.__music.render(o), { theme, cue, seconds: MUSIC_SECONDS, sr: SR, pcm: true });
        const name = `musica-${cue}-${theme}`;
        const file = write(name, r);
        const bpm = BPM[theme][cue];
        // the Halloween suspense speeds up every lap: its first lap
        const fit = stepFit(r.onsets, 15 / bpm, 0.1, theme === 'halloween' && cue === 'suspenso' ? 9.1 : Infinity);
        console.log(`${(name + '.wav').padEnd(32)}${db(r.peak).padEnd(11)}${level(r.total).padEnd(10)}${String(bpm).padEnd(8)}${(15 / fit.len).toFixed(2).padEnd(10)}${loudText(r)}${soxLevels(file)}`);
        table.tracks[name] = r.loud;
        if (cue === 'fondo') {
          // the clock ticks against this theme's background, in their band
          const bg = percentile(bandLevels(r.channels, SR, ...TICK_BAND), 90);
          table.ticks['fondo-' + theme] = bg;
        }
      }
    }

    console.log('\nthe theme kits\' own cues:');
    for (const theme of THEMES.filter((t) => t !== 'clasico')) {
      for (const cue of KIT_CUES) {
        const arg = cue === 'revelar' ? true : cue === 'ronda' ? 1 : cue === 'tablero' ? 8 : undefined;
        const r = await page.evaluate((o) => window.__music.render(o), { theme, seconds: 9, sr: SR, pcm: true, onsets: false, steps: [{ play: [cue, arg] }] });
        const name = `${cue}-${theme}`;
        const file = write(name, r);
        console.log(`${(name + '.wav').padEnd(32)}${db(r.peak).padEnd(11)}${level(r.total).padEnd(10)}${loudText(r)}${soxLevels(file)}`);
        table.kitCues[name] = r.loud;
      }
    }
    console.log(`\nthe clock ticks over each theme's fondo, ${TICK_BAND[0]}-${TICK_BAND[1]} Hz, 10 ms windows:`);
    console.log(`${'theme'.padEnd(12)}${'fondo p90 dB'.padEnd(14)}${'drTick margin dB'.padEnd(18)}drTickHi margin dB`);
    for (const theme of THEMES) {
      const bg = table.ticks['fondo-' + theme];
      console.log(`${theme.padEnd(12)}${bg.toFixed(1).padEnd(14)}${(table.ticks.drTick - bg).toFixed(1).padEnd(18)}${(table.ticks.drTickHi - bg).toFixed(1)}`);
    }
    fs.writeFileSync(path.join(OUT, 'loudness.json'), JSON.stringify(table, null, 1));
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
