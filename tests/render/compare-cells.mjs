// Compares character cells of two pictures drawn with the 8 x 16 PC font
// (80 columns make 640 pixels), pixel by pixel.
//
//   node compare-cells.mjs A.png B.png COLS ROWS AX AY BX BY
//
// The block of COLS x ROWS cells whose top left cell is (AX, AY) in A must
// equal the block at (BX, BY) in B. Exits 0 when it does, 1 with the first
// differing cell otherwise, 2 when the arguments or pictures do not fit.
import { readFileSync } from 'node:fs';
import pngjs from 'pngjs';

const { PNG } = pngjs;
const CELL_WIDTH = 8;
const CELL_HEIGHT = 16;

function fail(message) {
  console.error(`compare-cells: ${message}`);
  process.exit(2);
}

function readPicture(file) {
  let picture;
  try {
    picture = PNG.sync.read(readFileSync(file));
  } catch (error) {
    fail(`${file}: ${error.message}`);
  }
  if (picture.width % CELL_WIDTH || picture.height % CELL_HEIGHT)
    fail(`${file}: ${picture.width} x ${picture.height} pixels are no whole cells of ${CELL_WIDTH} x ${CELL_HEIGHT}`);
  return picture;
}

function checkFits(file, picture, x, y, columns, rows) {
  if (x < 0 || y < 0 || (x + columns) * CELL_WIDTH > picture.width || (y + rows) * CELL_HEIGHT > picture.height)
    fail(`${file}: cells ${x}..${x + columns - 1} of rows ${y}..${y + rows - 1} lie outside its ` +
         `${picture.width / CELL_WIDTH} x ${picture.height / CELL_HEIGHT} cells`);
}

// The RGBA pixel as one hex string, for the failure message.
function pixel(picture, x, y) {
  const at = (y * picture.width + x) * 4;
  return [...picture.data.subarray(at, at + 4)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The first pixel of the cell where the two differ, or null.
function cellDifference(a, ax, ay, b, bx, by) {
  for (let y = 0; y < CELL_HEIGHT; ++y) {
    for (let x = 0; x < CELL_WIDTH; ++x) {
      const pa = pixel(a, ax * CELL_WIDTH + x, ay * CELL_HEIGHT + y);
      const pb = pixel(b, bx * CELL_WIDTH + x, by * CELL_HEIGHT + y);
      if (pa !== pb) return { x, y, pa, pb };
    }
  }
  return null;
}

const args = process.argv.slice(2);
if (args.length !== 8) fail('usage: node compare-cells.mjs A.png B.png COLS ROWS AX AY BX BY');
const [fileA, fileB] = args;
const numbers = args.slice(2).map(Number);
if (!numbers.every(Number.isInteger)) fail('COLS ROWS AX AY BX BY must be whole numbers');
const [columns, rows, ax, ay, bx, by] = numbers;
const a = readPicture(fileA);
const b = readPicture(fileB);
checkFits(fileA, a, ax, ay, columns, rows);
checkFits(fileB, b, bx, by, columns, rows);

for (let row = 0; row < rows; ++row) {
  for (let column = 0; column < columns; ++column) {
    const d = cellDifference(a, ax + column, ay + row, b, bx + column, by + row);
    if (!d) continue;
    console.log(`cell (${ax + column}, ${ay + row}) of ${fileA} differs from cell (${bx + column}, ${by + row}) ` +
                `of ${fileB}: pixel (${d.x}, ${d.y}) of the cell is ${d.pa} and ${d.pb}`);
    process.exit(1);
  }
}
