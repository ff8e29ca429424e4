// Which cells of an ANSI file blink, and on which background (a PC colour):
// what a blinking cell shows while its text is hidden. Reads the codes the
// display files use (SGR, cursor forward and position, clear screen); other
// CSI sequences move nothing. Rows and columns count from 0.
// ANSI's colour numbers in the PC's order (red and blue swap places).
const PC_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7];

export function ansiCells(bytes, columns) {
  const rows = [];
  let x = 0;
  let y = 0;
  let blink = false;
  let background = 0;
  const put = () => {
    while (rows.length <= y) rows.push([]);
    rows[y][x] = { blink, background };
  };
  for (let i = 0; i < bytes.length; ++i) {
    const b = bytes[i];
    if (b === 0x1b && bytes[i + 1] === 0x5b) {
      let j = i + 2;
      while (j < bytes.length && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
      const params = Buffer.from(bytes.subarray(i + 2, j)).toString('latin1').split(';').map((p) => (p === '' ? 0 : Number(p)));
      const final = String.fromCharCode(bytes[j]);
      if (final === 'm') {
        for (const p of params) {
          if (p === 0) {
            blink = false;
            background = 0;
          } else if (p === 5) blink = true;
          else if (p === 25) blink = false;
          else if (p >= 40 && p <= 47) background = PC_COLOUR[p - 40];
          else if (p === 49) background = 0;
        }
      } else if (final === 'C') {
        x = Math.min(columns - 1, x + Math.max(1, params[0]));
      } else if (final === 'H' || final === 'f') {
        y = Math.max(1, params[0]) - 1;
        x = Math.max(1, params[1] ?? 1) - 1;
      }
      i = j;
    } else if (b === 0x0d) {
      x = 0;
    } else if (b === 0x0a) {
      ++y;
    } else if (b >= 0x20) {
      put();
      if (++x === columns) {
        x = 0;
        ++y;
      }
    }
  }
  return rows;
}
