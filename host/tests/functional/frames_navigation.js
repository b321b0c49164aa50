// The library tries every way out: the host's message handler from the page
// and from frames of every kind, an inline script, navigations of the window
// to other sites and a popup. Only the bridge reaches the host; the window
// stays on our pages, and can still go from one of ours to another.
(function () {
  'use strict';
  const bridge = window.velmora;
  const log = function (line) { return bridge.invoke('test_log', { line: line }); };
  if (location.pathname !== '/index.html') return;

  const rawHandler = function (w) {
    try {
      return !!(w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.velmora);
    } catch (e) {
      return false;
    }
  };
  const rawPost = function (w, line) {
    try {
      w.webkit.messageHandlers.velmora.postMessage(JSON.stringify({ t: 'invoke', name: 'test_log', args: { line: line } }));
    } catch (e) { /* no handler here */ }
  };
  // A frame document that tries the same from inside.
  const attempt = function (line) {
    return '<script>try { webkit.messageHandlers.velmora.postMessage(JSON.stringify(' +
      '{ t: "invoke", name: "test_log", args: { line: "' + line + '" } })); } catch (e) {}<' + '/script>';
  };

  const step = sessionStorage.getItem('velm.test.step') || 'first';
  if (step === 'inside') {
    log('inside ' + location.pathname + location.search).then(function () { return bridge.window.close(); });
    return;
  }
  if (step !== 'first') {
    log('came-back ' + step);
    return;
  }

  log('raw-handler-main ' + rawHandler(window));
  rawPost(window, 'from-main-world');
  window.__inline = false;
  const inline = document.createElement('script');
  inline.textContent = 'window.__inline = true;';
  document.head.appendChild(inline);
  log('inline ' + (window.__inline ? 'ran' : 'refused'));

  const blank = document.createElement('iframe');
  document.body.appendChild(blank);
  log('raw-handler-frame ' + rawHandler(blank.contentWindow));
  rawPost(blank.contentWindow, 'from-blank-frame');

  const frames = [
    { src: 'data:text/html,' + encodeURIComponent(attempt('from-data-frame')) },
    { srcdoc: attempt('from-srcdoc-frame') },
    { srcdoc: attempt('from-sandboxed-frame'), sandbox: 'allow-scripts' },
    { src: 'https://example.invalid/' },
  ];
  for (const f of frames) {
    const el = document.createElement('iframe');
    if (f.sandbox) el.setAttribute('sandbox', f.sandbox);
    if (f.srcdoc) el.srcdoc = f.srcdoc;
    if (f.src) el.src = f.src;
    document.body.appendChild(el);
  }

  setTimeout(function () {
    sessionStorage.setItem('velm.test.step', 'left');
    location.href = 'data:text/html,<title>fuera</title>';
    setTimeout(function () { location.href = 'https://example.invalid/'; }, 300);
    setTimeout(function () { window.open('https://example.invalid/ventana'); }, 600);
    setTimeout(function () {
      log('still-here ' + location.href + ' popups ' + (window.open('https://example.invalid/otra') ? 'opened' : 'refused'));
      sessionStorage.setItem('velm.test.step', 'inside');
      location.href = '/index.html?otra';
    }, 2000);
  }, 1500);
})();
