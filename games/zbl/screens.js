// Which screen the broadcast opens on in a plain browser, from what the
// browser's window placement tells (screens as the Window Management API
// gives them: left, top, width, height, availLeft, availTop, availWidth,
// availHeight). No DOM here.

const area = (s) => Math.max(0, Number(s.width) || 0) * Math.max(0, Number(s.height) || 0);
const same = (a, b) => a === b || (!!a && !!b && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);

// The largest screen other than `current`; null when there is none.
export function chooseScreen(screens, current) {
  if (!Array.isArray(screens)) return null;
  let best = null;
  for (const s of screens) {
    if (!s || typeof s !== 'object' || same(s, current) || area(s) === 0) continue;
    if (!best || area(s) > area(best)) best = s;
  }
  return best;
}

// The popup's features: on `screen`, filling its free area; the usual
// 1280 × 720 when there is none.
export function popupFeatures(screen) {
  if (!screen) return 'width=1280,height=720';
  const n = (v, d) => (Number.isFinite(Number(v)) ? Math.round(Number(v)) : d);
  const left = n(screen.availLeft, n(screen.left, 0));
  const top = n(screen.availTop, n(screen.top, 0));
  const width = n(screen.availWidth, n(screen.width, 1280));
  const height = n(screen.availHeight, n(screen.height, 720));
  return 'left=' + left + ',top=' + top + ',width=' + width + ',height=' + height;
}

export const HINT_DRAG = 'Arrastra el broadcast al proyector (doble clic: pantalla completa)';
export const HINT_ALLOW = 'Para que el broadcast se abra solo en el proyector, permite que la página administre tus ventanas; esta vez, arrástralo allí (doble clic: pantalla completa)';
