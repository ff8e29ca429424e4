// Feeds ANSI display files (code page 437) to a headless terminal emulator and
// compares the screen it shows with what was meant.
//
//   node check-ansi.mjs DIR           every X.ans with X.expect.json beside it:
//                                     characters and colours cell by cell
//   node check-ansi.mjs --asc DIR     every X.ans with X.asc beside it: the
//                                     screen's text equals the ASCII file's
//                                     and colours are shown
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import xterm from '@xterm/headless';

const { Terminal } = xterm;
const COLUMNS = 80;

const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// ESC, CR and LF drive the terminal; other control bytes are the BBS's own
// (0x01 makes it wait for Enter) and never reach the caller's screen.
function decodeCp437(bytes) {
  let text = '';
  for (const b of bytes) {
    if (b >= 0x80) text += CP437_HIGH[b - 0x80];
    else if (b === 0x7f) text += '⌂';
    else if (b >= 0x20 || b === 0x1b || b === 0x0d || b === 0x0a) text += String.fromCharCode(b);
  }
  return text;
}

async function render(file) {
  const text = decodeCp437(readFileSync(file));
  const lines = text.split('\n').length;
  const term = new Terminal({ cols: COLUMNS, rows: Math.max(25, lines + 2), allowProposedApi: true });
  await new Promise((resolve) => term.write(text, resolve));
  return term;
}

function cellAt(term, y, x) {
  const line = term.buffer.active.getLine(y);
  const cell = line.getCell(x);
  return {
    ch: cell.getChars() || ' ',
    fg: cell.isFgDefault() ? 7 : cell.getFgColor(),
    bg: cell.isBgDefault() ? 0 : cell.getBgColor(),
    bold: cell.isBold() ? 1 : 0,
    blink: cell.isBlink() ? 1 : 0,
  };
}

// Each expected cell is four characters: foreground, background, bold,
// blink; "?" where the screen may show anything.
function compareCells(term, expected) {
  const problems = [];
  const rows = term.buffer.active.length;
  for (let y = 0; y < rows; y++) {
    const want = expected.lines[y] ?? { text: ' '.repeat(COLUMNS), cells: '?0??'.repeat(COLUMNS) };
    const wantText = [...want.text];
    for (let x = 0; x < COLUMNS; x++) {
      const got = cellAt(term, y, x);
      const spec = want.cells.slice(4 * x, 4 * x + 4);
      const fields = [['fg', spec[0]], ['bg', spec[1]], ['bold', spec[2]], ['blink', spec[3]]];
      let bad = got.ch !== wantText[x] ? `char ${JSON.stringify(got.ch)} for ${JSON.stringify(wantText[x])}` : '';
      for (const [name, w] of fields) if (w !== '?' && String(got[name]) !== w) bad += ` ${name} ${got[name]} for ${w}`;
      if (bad) problems.push(`row ${y + 1} column ${x + 1}: ${bad.trim()}`);
    }
  }
  return problems;
}

function screenText(term) {
  const lines = [];
  for (let y = 0; y < term.buffer.active.length; y++)
    lines.push(term.buffer.active.getLine(y).translateToString(true).replace(/\s+$/, ''));
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function shownColours(term) {
  for (let y = 0; y < term.buffer.active.length; y++)
    for (let x = 0; x < COLUMNS; x++) {
      const c = cellAt(term, y, x);
      if (c.ch !== ' ' && (c.fg !== 7 || c.bold)) return true;
      if (c.bg !== 0) return true;
    }
  return false;
}

function compareWithAscii(term, ascFile) {
  const asc = decodeCp437(readFileSync(ascFile)).split('\r\n').map((l) => l.replace(/\s+$/, ''));
  while (asc.length && asc[asc.length - 1] === '') asc.pop();
  const shown = screenText(term);
  const problems = [];
  for (let i = 0; i < Math.max(asc.length, shown.length); i++)
    if ((asc[i] ?? '') !== (shown[i] ?? '')) problems.push(`line ${i + 1}: screen ${JSON.stringify(shown[i] ?? '')}, ASCII ${JSON.stringify(asc[i] ?? '')}`);
  if (!shownColours(term)) problems.push('no colours on the screen');
  return problems;
}

async function main() {
  const args = process.argv.slice(2);
  const againstAscii = args[0] === '--asc';
  const dir = againstAscii ? args[1] : args[0];
  if (!dir) {
    console.error('usage: check-ansi.mjs [--asc] DIR');
    process.exit(2);
  }
  let checked = 0;
  let failed = 0;
  for (const name of readdirSync(dir).filter((n) => /\.ans$/i.test(n)).sort()) {
    const base = path.join(dir, name.replace(/\.ans$/i, ''));
    const partner = againstAscii ? [`${base}.asc`, `${base}.ASC`].find(existsSync) : `${base}.expect.json`;
    if (!partner || !existsSync(partner)) continue;
    const term = await render(path.join(dir, name));
    const problems = againstAscii
      ? compareWithAscii(term, partner)
      : compareCells(term, JSON.parse(readFileSync(partner, 'utf8')));
    checked++;
    if (problems.length) {
      failed++;
      console.log(`FAIL ${name}`);
      for (const p of problems.slice(0, 12)) console.log(`  ${p}`);
      if (problems.length > 12) console.log(`  ... ${problems.length - 12} more`);
    } else {
      console.log(`ok   ${name}`);
    }
  }
  console.log(`${checked} files checked, ${failed} failed`);
  process.exit(checked === 0 || failed ? 1 : 0);
}

main();
