'use strict';
/* global require, process */
// A phone on loopback for mandos_native.sh: joins with the code, picks team A,
// presses, and prints what it is told until its connection closes.
const Client = require('ws');

const [port, code] = process.argv.slice(2);
const ws = new Client(`ws://127.0.0.1:${port}/ws`, { origin: `http://127.0.0.1:${port}` });
const send = (m) => ws.send(JSON.stringify(m));
const timer = setTimeout(() => { console.log('no close'); process.exit(1); }, 20000);
let pressed = false;
ws.on('open', () => send({ t: 'hello', role: 'buzzer', code, name: 'Nativo' }));
ws.on('message', (data) => {
  const m = JSON.parse(String(data));
  if (m.t === 'welcome') send({ t: 'team', team: 'A' });
  if (m.t === 'state' && m.team === 'A' && m.state === 'open' && !pressed) {
    pressed = true;
    send({ t: 'press', p: 0, o: 0, d: 5 });
  }
  if (m.t === 'state') console.log('state ' + m.state);
});
ws.on('close', (closeCode) => {
  clearTimeout(timer);
  console.log('closed ' + closeCode);
  process.exit(0);
});
ws.on('error', (e) => console.log('error ' + e.message));
