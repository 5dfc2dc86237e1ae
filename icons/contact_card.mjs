// Writes the contact picture's drawing (an SVG) to stdout: a square square code-like pattern of modules
// seeded from the program's name, three corner finder squares, the mark in the middle and a caption.
const N = 25;
const CELL = 8;
const MARGIN = 16;
const size = N * CELL + MARGIN * 2;
let seed = [...'松窗手账 Scrivlet'].reduce((h, c) => (h * 31 + c.codePointAt(0)) >>> 0, 7);
const rand = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) & 1;

const inFinder = (x, y) => [[0, 0], [N - 7, 0], [0, N - 7]].some(([fx, fy]) => x >= fx - 1 && x < fx + 8 && y >= fy - 1 && y < fy + 8);
const inCentre = (x, y) => Math.abs(x - (N - 1) / 2) <= 3 && Math.abs(y - (N - 1) / 2) <= 3;

const cells = [];
for (let y = 0; y < N; y++) {
  for (let x = 0; x < N; x++) {
    if (inFinder(x, y) || inCentre(x, y)) continue;
    if (rand()) cells.push(`<rect x="${MARGIN + x * CELL}" y="${MARGIN + y * CELL}" width="${CELL}" height="${CELL}"/>`);
  }
}
const finder = (fx, fy) => {
  const x = MARGIN + fx * CELL;
  const y = MARGIN + fy * CELL;
  return (
    `<rect x="${x + CELL / 2}" y="${y + CELL / 2}" width="${CELL * 6}" height="${CELL * 6}" fill="none" stroke="#1A2233" stroke-width="${CELL}" rx="6"/>` +
    `<rect x="${x + CELL * 2}" y="${y + CELL * 2}" width="${CELL * 3}" height="${CELL * 3}" rx="3"/>`
  );
};
const c = MARGIN + (N * CELL) / 2;
process.stdout.write(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size + 34} ${size + 34}" width="${size + 34}" height="${size + 34}">
  <rect width="${size + 34}" height="${size + 34}" rx="14" fill="#FFFFFF"/>
  <g transform="translate(17 0)">
  <g fill="#1A2233">${cells.join('')}${finder(0, 0)}${finder(N - 7, 0)}${finder(0, N - 7)}</g>
  <rect x="${c - 26}" y="${c - 26}" width="52" height="52" rx="10" fill="#FAF7F2"/>
  <g transform="translate(${c - 22} ${c - 22}) scale(0.6875)">
    <circle cx="32" cy="32" r="28.5" fill="none" stroke="#0D9488" stroke-width="4"/>
    <path d="M32 17 C32 17 22.5 28.5 22.5 35.5 C22.5 41 26.8 45.2 32 45.2 C37.2 45.2 41.5 41 41.5 35.5 C41.5 28.5 32 17 32 17 Z" fill="#1A2233"/>
  </g>
  <text x="${size / 2}" y="${size + 18}" text-anchor="middle" font-family="Noto Sans CJK SC, PingFang SC, sans-serif" font-size="15" font-weight="600" fill="#0D9488">松窗手账 · 作者微信</text>
  </g>
</svg>
`);
