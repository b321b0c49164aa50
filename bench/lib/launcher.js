'use strict';
// The launcher (or a wrapper that starts it) with a page script injected
// through VELMORA_TEST_SCRIPT, in data folders of its own and a process
// group of its own. The script's lines of one tag come back in order: the
// text of every "velmora-test: <page> <tag> <text>" line goes to
// onLine(text, pid), a returned promise awaited before the next line.
// "done" ends the run once the lines before it are handled; "error …", the
// launcher ending first or the time limit fail it. A signal that stops the
// bench takes the launcher along instead of leaving it drawing on a display.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

function runProbed({ command, args = [], source, tag, timeoutMs, onLine }) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-' + tag + '-'));
  const script = path.join(work, 'probe.js');
  fs.writeFileSync(script, source);
  const env = Object.assign({}, process.env, {
    VELMORA_TEST_SCRIPT: script,
    XDG_DATA_HOME: path.join(work, 'data'), XDG_CACHE_HOME: path.join(work, 'cache'), XDG_CONFIG_HOME: path.join(work, 'config'),
  });
  const proc = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const stop = () => {
    try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* already gone */ }
    process.exit(130);
  };
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
  const pattern = new RegExp('^velmora-test: \\S+ ' + tag + ' (.*)$');
  let log = '';
  let chain = Promise.resolve();
  return new Promise((resolve, reject) => {
    let over = false;
    const timer = setTimeout(() => finish(new Error('launcher run timed out:\n' + log.slice(-2000))), timeoutMs);
    function finish(err) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      process.removeListener('SIGTERM', stop);
      process.removeListener('SIGINT', stop);
      try { process.kill(-proc.pid, 'SIGTERM'); } catch { /* already gone */ }
      setTimeout(() => {
        try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* already gone */ }
        fs.rmSync(work, { recursive: true, force: true });
        if (err) reject(err); else resolve();
      }, 1500);
    }
    let buf = '';
    proc.stdout.on('data', (chunk) => {
      log += chunk;
      buf += chunk;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        const line = buf.slice(0, nl);
        buf = buf.slice(nl + 1);
        const m = pattern.exec(line);
        if (!m) continue;
        const text = m[1];
        if (text.startsWith('error')) finish(new Error(text));
        else if (text === 'done') chain.then(() => finish(null));
        else chain = chain.then(() => onLine(text, proc.pid)).catch(finish);
      }
    });
    proc.stderr.on('data', (chunk) => { log += chunk; });
    proc.on('exit', (code) => finish(new Error('the launcher ended (' + code + ') before the probe finished:\n' + log.slice(-2000))));
  });
}

module.exports = { runProbed };
