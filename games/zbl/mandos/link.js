// The phone's line to the host: one WebSocket, said hello on every (re)connect,
// pinged to keep the clock estimate fresh, reconnected with a growing pause
// until the host refuses us for good.
import { createClock } from './clock.js';

const BURST = 8; // pings right after joining, 100 ms apart
const BURST_GAP = 100;
const PING_EVERY = 1000;
const RETRY_FIRST = 500;
const RETRY_MAX = 5000;

// hello(): the hello record to send; onMessage(msg); onStatus('connecting' |
// 'open' | 'offline' | 'refused', text)
export function connect({ hello, onMessage, onStatus }) {
  const clock = createClock();
  let ws = null;
  let pinger = 0;
  let retry = RETRY_FIRST;
  let retryTimer = 0;
  let refused = false;
  let stopped = false;

  const send = (msg) => {
    if (!ws || ws.readyState !== WebSocket.OPEN) return false;
    ws.send(JSON.stringify(msg));
    return true;
  };
  // with the best round trip so far: the host waits that much longer for the
  // presses of a slow phone
  const ping = () => send(clock.ready ? { t: 'ping', c: performance.now(), d: clock.delay } : { t: 'ping', c: performance.now() });

  function startPings() {
    clearTimeout(pinger);
    let left = BURST;
    const next = () => {
      ping();
      pinger = setTimeout(next, --left > 0 ? BURST_GAP : PING_EVERY);
    };
    next();
  }

  function open() {
    if (stopped) return;
    onStatus('connecting');
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    ws = new WebSocket(scheme + '//' + location.host + '/ws');
    const me = ws;
    me.onopen = () => { me.send(JSON.stringify(hello())); };
    me.onmessage = (ev) => {
      let msg;
      try { msg = JSON.parse(ev.data); } catch (e) { return; }
      if (!msg || typeof msg.t !== 'string') return;
      if (msg.t === 'pong') {
        clock.add(Number(msg.c), Number(msg.h), performance.now());
        return;
      }
      if (msg.t === 'welcome') {
        retry = RETRY_FIRST;
        onStatus('open');
        startPings();
      } else if (msg.t === 'error') {
        refused = true;
        onStatus('refused', String(msg.text || ''));
      }
      onMessage(msg);
    };
    me.onclose = () => {
      if (ws !== me) return;
      clearTimeout(pinger);
      ws = null;
      if (refused || stopped) return;
      onStatus('offline');
      retryTimer = setTimeout(open, retry);
      retry = Math.min(RETRY_MAX, retry * 2);
    };
  }

  open();
  return {
    clock,
    send,
    get connected() { return !!ws && ws.readyState === WebSocket.OPEN; },
    stop() {
      stopped = true;
      clearTimeout(pinger);
      clearTimeout(retryTimer);
      if (ws) ws.close();
    },
  };
}
