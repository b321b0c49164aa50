// Splash: a short start sequence with the update check, then hand over to
// the library window (or, in a plain browser, navigate to it).
(function (VL) {
  'use strict';

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function setStep(status, percent) {
    document.getElementById('spStatus').textContent = status;
    if (percent !== undefined) document.getElementById('spFill').style.width = percent + '%';
  }
  VL.splashStep = setStep;

  // Any failure of the check (offline, no updater) means "no update".
  function checkUpdate(bridge) {
    if (!bridge) return Promise.resolve(null);
    return new Promise((resolve) => resolve(bridge.invoke('update_check', {})))
      .then((info) => info || null, () => null);
  }

  // The sequence begins once the splash is on screen, so that it is always
  // seen (a native view may start drawing seconds after its window shows);
  // a view that never reports it goes on after PAINT_LIMIT_MS.
  const PAINT_LIMIT_MS = 10000;
  function painted(bridge) {
    const w = bridge && bridge.window;
    if (!w || typeof w.painted !== 'function') return Promise.resolve();
    const shown = new Promise((resolve) => resolve(w.painted())).catch(() => {});
    return Promise.race([shown, wait(PAINT_LIMIT_MS)]);
  }

  // The update flow replaces this with its offer: a promise that settles
  // when the user postpones or the installation failed.
  VL.offerUpdate = VL.offerUpdate || function (_info) {
    return Promise.resolve();
  };

  VL.runSplash = async function () {
    const bridge = window.velmora;
    if (bridge && typeof bridge.version === 'function') {
      Promise.resolve(bridge.version()).then((v) => {
        document.getElementById('spVer').textContent = String(v);
      }, () => {});
    }

    await painted(bridge);
    setStep('Cargando biblioteca…', 30);
    await wait(800);

    setStep('Buscando actualizaciones…', 80);
    const [info] = await Promise.all([checkUpdate(bridge), wait(500)]);

    if (info) await VL.offerUpdate(info);

    setStep('Listo', 100);
    await wait(700);

    if (bridge) {
      new Promise((resolve) => resolve(bridge.invoke('finish_splash', {}))).catch(() => {});
    } else {
      location.href = 'index.html';
    }
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', VL.runSplash, { once: true });
  } else {
    VL.runSplash();
  }
})(globalThis.VL = globalThis.VL || {});
