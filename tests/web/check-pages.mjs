// Draws the board's web pages in a headless chromium and compares them cell
// by cell (8 x 16 pixels) with ansilove's picture of the same list's ANSI file.
//
//   node check-pages.mjs CHECK PAGES ANSI FONT [ARG]
//
//   PAGES  the html directory (X.html, tavikra.css); ANSI the directory of
//          X.ans; FONT the 8 x 16 font file, served at /fonts/ and named by
//          the pages' font URL.
//   CHECK  cells    every page, its blinking text paused while shown, equals
//                   the ANSI picture; pages without blink have no animation
//          blink    blinking pages paused in the first half of a period show
//                   the blinking text, in the second half only its background,
//                   and every animation has ended by 5 s, the text shown
//          still    under reduced motion no page animates and every page
//                   equals the ANSI picture
//          ice      pages written with bright backgrounds: no animation, and
//                   equal to the ANSI picture drawn with iCE colours
//          text ARG ARG is a caller's text: some page shows it as text, no
//                   page has an element other than pre and span in its body,
//                   fetched anything but its stylesheet and font, or opened a
//                   dialog
//          index    index.html links every page, and only pages
//          picture ARG  writes ARG-browser.png (the page as drawn) and
//                   ARG-ansi.png (ansilove's picture) of the list named by
//                   ARG's file name in capitals (docs/images/anrufer: ANRUFER)
//
// Exits 0 when the check holds, 1 with the first differences otherwise, 2 when
// the check cannot be made (arguments, files, browser).
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import pngjs from 'pngjs';
import { chromium } from 'playwright-core';
import { ansiCells } from './ansi-cells.mjs';

const { PNG } = pngjs;
const CELL_WIDTH = 8;
const CELL_HEIGHT = 16;
const COLUMNS = 80;
const STEP_TIMEOUT = 20000;
const WHOLE_RUN_TIMEOUT = 240000;
// Milliseconds into the first blink period: text shown, then hidden.
const SHOWN_AT = 250;
const HIDDEN_AT = 750;
const BLINK_ENDS_BY = 5000;
const PALETTE = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
                 '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];

class Unusable extends Error {}

function unusable(message) {
  throw new Unusable(message);
}

// Whatever hangs, the run ends; the browser goes with this process.
const wholeRun = setTimeout(() => {
  console.error(`check-pages: no result after ${WHOLE_RUN_TIMEOUT / 1000} s, given up`);
  process.exit(2);
}, WHOLE_RUN_TIMEOUT);

function browserPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir || '.', 'chromium');
    if (existsSync(candidate)) return candidate;
  }
  unusable('chromium is not on PATH');
}

// ---- the pages and the font, served as a web server would -----------------

const CONTENT_TYPES = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.otf': 'font/otf',
                        '.ttf': 'font/ttf', '.woff': 'font/woff', '.woff2': 'font/woff2' };

function serve(pagesDir, fontFile) {
  const requested = [];
  const server = createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requested.push(urlPath);
    let file = null;
    if (urlPath === `/fonts/${path.basename(fontFile)}`) file = fontFile;
    else if (!urlPath.includes('/..') && urlPath.lastIndexOf('/') === 0) file = path.join(pagesDir, urlPath.slice(1));
    if (!file || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ server, requested, base: `http://127.0.0.1:${server.address().port}` }));
  });
}

// ---- pictures ---------------------------------------------------------------

function hex(data, at) {
  return [data[at], data[at + 1], data[at + 2]].map((b) => b.toString(16).padStart(2, '0')).join('');
}

function colourName(rgb) {
  const index = PALETTE.indexOf(rgb);
  return index < 0 ? `#${rgb}` : `${index}`;
}

// The colours each cell of a picture holds. Chromium is started without
// antialiasing and the 8 x 16 font sits on whole pixels, so every pixel is
// one of the PC's colours; a blended pixel would show up as a colour of its
// own and fail the comparison, which is what it should do.
function cellColours(picture, rows) {
  const cells = [];
  for (let row = 0; row < rows; ++row) {
    const line = [];
    for (let column = 0; column < COLUMNS; ++column) {
      const set = new Set();
      for (let y = 0; y < CELL_HEIGHT; ++y)
        for (let x = 0; x < CELL_WIDTH; ++x)
          set.add(hex(picture.data, ((row * CELL_HEIGHT + y) * picture.width + column * CELL_WIDTH + x) * 4));
      line.push(set);
    }
    cells.push(line);
  }
  return cells;
}

function setText(set) {
  return `{${[...set].map(colourName).sort().join(',')}}`;
}

// The first differing cells, as lines for the report.
function differences(name, shown, wanted, limit = 5) {
  const found = [];
  for (let row = 0; row < wanted.length; ++row)
    for (let column = 0; column < COLUMNS; ++column) {
      const a = shown[row][column];
      const b = wanted[row][column];
      if (a.size === b.size && [...a].every((c) => b.has(c))) continue;
      if (found.length < limit)
        found.push(`${name}: row ${row + 1} column ${column + 1}: the browser shows ${setText(a)}, the ANSI picture ${setText(b)}`);
      else return [...found, `${name}: and more`];
    }
  return found;
}

// The .ans as a caller sees it on the page: without the closing line that
// waits for Enter (its 0x01) and without the board's control codes.
function shownAnsi(bytes) {
  let end = bytes.length;
  const wait = bytes.lastIndexOf(0x01);
  if (wait >= 0) {
    const lineStart = bytes.lastIndexOf(0x0a, wait);
    end = lineStart < 0 ? 0 : lineStart + 1;
  }
  return Buffer.from(bytes.subarray(0, end).filter((b) => b >= 0x20 || b === 0x1b || b === 0x0d || b === 0x0a));
}

function ansiPicture(ansFile, work, ice) {
  const shown = path.join(work, 'shown.ans');
  const out = path.join(work, 'shown.png');
  writeFileSync(shown, shownAnsi(readFileSync(ansFile)));
  // The PC's 8 x 16 font, 80 columns, 8 pixels a cell (no ninth column).
  const args = ['-q', '-f', '80x25', '-b', '8', '-c', `${COLUMNS}`, ...(ice ? ['-i'] : []), '-o', out, shown];
  try {
    execFileSync('ansilove', args, { timeout: STEP_TIMEOUT, stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    unusable(`ansilove ${ansFile}: ${error.stderr ?? error.message}`);
  }
  const picture = PNG.sync.read(readFileSync(out));
  if (picture.width !== COLUMNS * CELL_WIDTH) unusable(`ansilove drew ${ansFile} ${picture.width} pixels wide`);
  return { picture, file: out, cells: ansiCells(readFileSync(shown), COLUMNS) };
}

// The ANSI picture's cell colours, with blinking text hidden where asked:
// a blinking cell then shows only its background.
function wantedCells(ansi, rows, blinkHidden) {
  const cells = cellColours(ansi.picture, rows);
  if (blinkHidden)
    for (let row = 0; row < rows; ++row)
      for (let column = 0; column < COLUMNS; ++column) {
        const cell = ansi.cells[row]?.[column];
        if (cell?.blink) cells[row][column] = new Set([PALETTE[cell.background]]);
      }
  return cells;
}

// ---- the browser ------------------------------------------------------------

async function launch() {
  const profile = mkdtempSync(path.join(tmpdir(), 'tavikra-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath(),
    headless: true,
    timeout: STEP_TIMEOUT,
    viewport: { width: 800, height: 600 },
    deviceScaleFactor: 1,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-font-subpixel-positioning',
           '--disable-lcd-text', '--font-render-hinting=none', '--force-color-profile=srgb',
           '--disable-skia-runtime-opts'],
  });
  context.setDefaultTimeout(STEP_TIMEOUT);
  context.setDefaultNavigationTimeout(STEP_TIMEOUT);
  return { context, profile };
}

async function openPage(context, url, events, reducedMotion = false) {
  const page = await context.newPage();
  // Set before the page loads, as a visitor's system setting is.
  if (reducedMotion) await page.emulateMedia({ reducedMotion: 'reduce' });
  page.on('dialog', (dialog) => {
    events.push(`a dialog opened: ${dialog.type()} ${JSON.stringify(dialog.message())}`);
    dialog.dismiss().catch(() => {});
  });
  page.on('pageerror', (error) => events.push(`a script error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load', timeout: STEP_TIMEOUT });
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  return page;
}

// The page's rows, and where the first cell lies. The rows must fit the
// grid: at most 80 cells each and 16 pixels apart.
async function screenOf(page, name) {
  const screen = await page.evaluate(() => {
    const pres = document.querySelectorAll('pre.screen');
    if (pres.length !== 1) return { count: pres.length };
    const pre = pres[0];
    const style = getComputedStyle(pre);
    const box = pre.getBoundingClientRect();
    const text = pre.textContent.replace(/\n$/, '');
    return {
      count: 1,
      lines: text.split('\n'),
      x: box.left + window.scrollX + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft),
      y: box.top + window.scrollY + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop),
      contentHeight: pre.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
      fontLoaded: [...document.fonts].some((f) => f.status === 'loaded'),
    };
  });
  const problems = [];
  if (screen.count !== 1) return { problems: [`${name}: ${screen.count} pre.screen elements instead of one`] };
  if (!screen.fontLoaded) problems.push(`${name}: the page's font did not load`);
  screen.lines.forEach((line, i) => {
    if ([...line].length > COLUMNS) problems.push(`${name}: row ${i + 1} holds ${[...line].length} cells`);
  });
  if (screen.contentHeight !== screen.lines.length * CELL_HEIGHT)
    problems.push(`${name}: ${screen.lines.length} rows take ${screen.contentHeight} pixels, not ${CELL_HEIGHT} each`);
  return { ...screen, problems };
}

async function screenshotCells(page, screen) {
  const rows = screen.lines.length;
  const png = await page.screenshot({
    clip: { x: screen.x, y: screen.y, width: COLUMNS * CELL_WIDTH, height: rows * CELL_HEIGHT },
    fullPage: true, animations: 'allow', caret: 'initial', timeout: STEP_TIMEOUT,
  });
  const picture = PNG.sync.read(png);
  return { picture, cells: cellColours(picture, rows) };
}

// Every animation of the page paused at `time` ms.
async function pauseAnimations(page, time) {
  await page.evaluate((at) => {
    for (const animation of document.getAnimations()) {
      animation.pause();
      animation.currentTime = at;
    }
  }, time);
  // Two frames, so that the paused state is painted.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function animationsOf(page) {
  return page.evaluate(() => document.getAnimations().map((a) => ({ endTime: a.effect.getComputedTiming().endTime })));
}

// ---- the checks -------------------------------------------------------------

function pageNames(pagesDir, ansiDir) {
  const names = readdirSync(pagesDir).filter((f) => f.endsWith('.html') && f !== 'index.html').map((f) => f.slice(0, -5));
  if (names.length === 0) unusable(`no pages in ${pagesDir}`);
  for (const name of names)
    if (!existsSync(path.join(ansiDir, `${name}.ans`))) unusable(`${name}.html has no ${name}.ans in ${ansiDir}`);
  return names.sort();
}

function compareWithAnsi(name, screen, shot, ansi, blinkHidden) {
  const rows = screen.lines.length;
  const ansiRows = ansi.picture.height / CELL_HEIGHT;
  if (ansiRows !== rows) return [`${name}: the page has ${rows} rows, the ANSI file ${ansiRows}`];
  return differences(name, shot.cells, wantedCells(ansi, rows, blinkHidden));
}

async function checkPage(context, base, work, name, ansiDir, check, events) {
  const page = await openPage(context, `${base}/${encodeURIComponent(name)}.html`, events, check === 'still');
  try {
    const screen = await screenOf(page, name);
    const problems = [...screen.problems];
    if (!screen.lines) return { problems };
    const ansi = ansiPicture(path.join(ansiDir, `${name}.ans`), work, check === 'ice');
    const blinks = ansi.cells.some((row) => row.some((cell) => cell.blink));
    const animations = await animationsOf(page);
    if ((check === 'still' || check === 'ice' || !blinks) && animations.length > 0)
      problems.push(`${name}: ${animations.length} animations run${check === 'still' ? ' under reduced motion' : ''}`);
    if (check === 'blink' && !blinks) return { problems, blinks };
    if (check === 'blink' && animations.length === 0) return { problems: [...problems, `${name}: blinks in the ANSI file, not on the page`], blinks };
    const late = animations.filter((a) => !(a.endTime <= BLINK_ENDS_BY));
    if (late.length) problems.push(`${name}: an animation ends at ${late[0].endTime} ms, after ${BLINK_ENDS_BY} ms`);

    const times = check === 'blink' ? [[SHOWN_AT, false], [HIDDEN_AT, true], [BLINK_ENDS_BY + 500, false]] : [[SHOWN_AT, false]];
    for (const [time, hidden] of times) {
      await pauseAnimations(page, time);
      const shot = await screenshotCells(page, screen);
      const found = compareWithAnsi(`${name} at ${time} ms`, screen, shot, ansi, hidden);
      problems.push(...found);
      if (found.length) break;
    }
    return { problems, blinks };
  } finally {
    await page.close();
  }
}

// Only the page's own text and markup: nothing from a caller became an element.
async function checkText(context, base, name, text, events) {
  const page = await openPage(context, `${base}/${encodeURIComponent(name)}.html`, events);
  try {
    return await page.evaluate((wanted) => {
      const strangers = [...document.body.querySelectorAll('*')].filter((e) => e.tagName !== 'PRE' && e.tagName !== 'SPAN');
      const screen = document.querySelector('pre.screen');
      return {
        shows: !!screen && screen.textContent.includes(wanted),
        strangers: strangers.map((e) => e.tagName.toLowerCase()),
        scripts: document.scripts.length,
      };
    }, text);
  } finally {
    await page.close();
  }
}

// index.html links every page, by a link that loads it, and nothing else.
async function checkIndex(context, base, names, events) {
  const page = await openPage(context, `${base}/index.html`, events);
  try {
    const links = await page.evaluate(() => [...document.querySelectorAll('a[href]')].map((a) => a.href));
    const problems = [];
    const linked = new Set();
    for (const link of links) {
      const url = new URL(link);
      const name = decodeURIComponent(url.pathname.slice(1)).replace(/\.html$/, '');
      if (url.origin !== base || !names.includes(name)) {
        problems.push(`index.html links ${link}, which is no page of the directory`);
        continue;
      }
      linked.add(name);
      const response = await page.request.get(link, { timeout: STEP_TIMEOUT });
      if (!response.ok()) problems.push(`index.html links ${link}, which answers ${response.status()}`);
    }
    for (const name of names) if (!linked.has(name)) problems.push(`index.html does not link ${name}.html`);
    return problems;
  } finally {
    await page.close();
  }
}

async function writePictures(context, base, work, pagesDir, ansiDir, target, events) {
  const name = path.basename(target).toUpperCase();
  if (!existsSync(path.join(pagesDir, `${name}.html`))) unusable(`no ${name}.html in ${pagesDir}`);
  const page = await openPage(context, `${base}/${encodeURIComponent(name)}.html`, events);
  try {
    const screen = await screenOf(page, name);
    if (!screen.lines) unusable(screen.problems.join('\n'));
    await pauseAnimations(page, SHOWN_AT);
    const shot = await screenshotCells(page, screen);
    const ansi = ansiPicture(path.join(ansiDir, `${name}.ans`), work, false);
    writeFileSync(`${target}-browser.png`, PNG.sync.write(shot.picture, { colorType: 2 }));
    // ansilove's own file: 16 colours in 4 bits are smaller than any we write.
    copyFileSync(ansi.file, `${target}-ansi.png`);
    return compareWithAnsi(name, screen, shot, ansi, false);
  } finally {
    await page.close();
  }
}

async function run(check, pagesDir, ansiDir, fontFile, arg) {
  if (!['cells', 'blink', 'still', 'ice', 'text', 'index', 'picture'].includes(check)) unusable(`no check named ${check}`);
  if ((check === 'text' || check === 'picture') && !arg) unusable(`${check} needs its argument`);
  if (!existsSync(fontFile)) unusable(`no font file ${fontFile}`);
  const names = pageNames(pagesDir, ansiDir);
  const work = mkdtempSync(path.join(tmpdir(), 'tavikra-pages-'));
  const { server, requested, base } = await serve(pagesDir, fontFile);
  let browser = null;
  const problems = [];
  const events = [];
  try {
    browser = await launch();
    const { context } = browser;
    if (check === 'index') {
      problems.push(...await checkIndex(context, base, names, events));
    } else if (check === 'picture') {
      problems.push(...await writePictures(context, base, work, pagesDir, ansiDir, arg, events));
    } else if (check === 'text') {
      let shown = 0;
      for (const name of names) {
        const found = await checkText(context, base, name, arg, events);
        if (found.shows) ++shown;
        if (found.strangers.length) problems.push(`${name}: the body holds ${found.strangers.join(', ')} elements`);
        if (found.scripts) problems.push(`${name}: ${found.scripts} scripts`);
      }
      if (shown === 0) problems.push(`no page shows ${JSON.stringify(arg)} as text`);
      // The browser asks for the site's icon by itself.
      const stray = requested.filter((p) => !p.endsWith('.html') && !['/tavikra.css', '/favicon.ico'].includes(p) && !p.startsWith('/fonts/'));
      if (stray.length) problems.push(`the pages fetched ${stray.join(', ')}`);
    } else {
      let blinking = 0;
      for (const name of names) {
        const result = await checkPage(context, base, work, name, ansiDir, check, events);
        problems.push(...result.problems);
        if (result.blinks) ++blinking;
      }
      if (check === 'blink' && blinking === 0) problems.push('no ANSI file blinks, so nothing was checked');
      console.log(`check-pages: ${check}: ${names.length} pages, ${blinking} with blinking text`);
    }
  } finally {
    if (browser) {
      await browser.context.close().catch(() => {});
      rmSync(browser.profile, { recursive: true, force: true });
    }
    server.close();
    rmSync(work, { recursive: true, force: true });
  }
  return [...problems, ...events];
}

const [check, pagesDir, ansiDir, fontFile, arg] = process.argv.slice(2);
let code = 0;
try {
  if (!fontFile) unusable('usage: node check-pages.mjs CHECK PAGES ANSI FONT [ARG]');
  const problems = await run(check, pagesDir, ansiDir, fontFile, arg);
  for (const line of problems.slice(0, 40)) console.log(line);
  code = problems.length ? 1 : 0;
} catch (error) {
  console.error(`check-pages: ${error instanceof Unusable ? error.message : error.stack ?? error}`);
  code = 2;
}
clearTimeout(wholeRun);
process.exit(code);
