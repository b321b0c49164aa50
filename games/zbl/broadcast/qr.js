// A QR code's modules, as the host encodes them ({ size, rows: ["0101…", …] },
// one text of "0" and "1" per row), drawn on a canvas with its quiet zone.
// The checking is pure; only qrDraw touches the page.

const QUIET = 4; // modules of white around the code, as readers need
const MIN_SIZE = 21; // version 1
const MAX_SIZE = 177; // version 40

// The matrix when it is one: a square of size × size modules of a QR
// version's size; null for anything else.
export function qrMatrix(qr) {
  if (!qr || typeof qr !== 'object') return null;
  const { size, rows } = qr;
  if (!Number.isInteger(size) || size < MIN_SIZE || size > MAX_SIZE || (size - MIN_SIZE) % 4 !== 0) return null;
  if (!Array.isArray(rows) || rows.length !== size) return null;
  const re = new RegExp('^[01]{' + size + '}$');
  if (!rows.every((r) => typeof r === 'string' && re.test(r))) return null;
  return { size, rows: rows.slice() };
}

// Draws the code on `canvas` at whole pixels per module, as large as fits
// `px` (the canvas becomes that square); false when `qr` is not a matrix
// (the canvas is then cleared).
export function qrDraw(canvas, qr, px) {
  const m = qrMatrix(qr);
  const ctx = canvas.getContext('2d');
  if (!m) {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    return false;
  }
  const cells = m.size + 2 * QUIET;
  const scale = Math.max(1, Math.floor(px / cells));
  const side = scale * cells;
  canvas.width = side;
  canvas.height = side;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, side, side);
  ctx.fillStyle = '#000';
  m.rows.forEach((row, y) => {
    for (let x = 0; x < m.size; x++) {
      if (row.charCodeAt(x) === 49) ctx.fillRect((x + QUIET) * scale, (y + QUIET) * scale, scale, scale);
    }
  });
  return true;
}
