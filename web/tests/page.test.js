// The page in headless Chromium, driven as a user drives it: moves by click
// and drag on the board, the controls, what shows. chess.js judges every move
// here, apart from the page's own copy.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const { serve } = require('../serve.js');

const BUILD = path.resolve(__dirname, '../../', process.env.WEB || 'build-web');
const SHOTS = path.join(BUILD, 'screenshots');

// The Chromium on PATH, or the one TENBY_CHROMIUM names.
function chromiumPath() {
  if (process.env.TENBY_CHROMIUM) return process.env.TENBY_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium), nor TENBY_CHROMIUM');
}

let chess;  // chess.js, an ES module
let server;
let browser;
let site;
const problems = [];  // console errors and uncaught exceptions, from every page

test.before(async () => {
  chess = await import('chess.js');
  server = await serve(path.join(BUILD, 'site'), 0);
  site = `http://localhost:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  fs.mkdirSync(SHOTS, { recursive: true });
});

test.after(async () => {
  await browser?.close();
  server?.close();
});

test.afterEach(() => {
  assert.deepStrictEqual(problems.splice(0), [], 'the browser console stays free of errors');
});

async function openPage(viewport = { width: 1200, height: 700 }) {
  const page = await browser.newPage({ viewport });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  await page.goto(site);
  await page.waitForSelector('body[data-state=human]', { state: 'attached', timeout: 20000 });
  return page;
}

function waitForState(page, states, timeout = 20000) {
  const selector = states.map((state) => `body[data-state=${state}]`).join(', ');
  return page.waitForSelector(selector, { state: 'attached', timeout });
}

const pageFen = (page) => page.getAttribute('body', 'data-fen');

async function squareCentre(page, square) {
  const box = await page.locator(`#board rect[data-square="${square}"]`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function clickMove(page, from, to) {
  for (const square of [from, to]) {
    const { x, y } = await squareCentre(page, square);
    await page.mouse.click(x, y);
  }
}

async function dragMove(page, from, to) {
  const start = await squareCentre(page, from);
  const end = await squareCentre(page, to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 8 });
  await page.mouse.up();
}

// A move for the user's side by the board, promotion piece chosen in the
// page's chooser; resolves once the page has it.
async function userMove(page, move, byDrag = false) {
  const before = await pageFen(page);
  await (byDrag ? dragMove : clickMove)(page, move.from, move.to);
  if (move.promotion) await page.click(`#promotion button[data-piece=${move.promotion}]`);
  await page.waitForFunction((fen) => document.body.dataset.fen !== fen, before, { timeout: 5000 });
}

// Deterministic choices for the user's moves (a small linear congruential generator).
function chooser(seed) {
  let state = seed;
  return (count) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % count;
  };
}

const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };

// The material of the side that has just moved, less the other side's.
function material(position, side) {
  let sum = 0;
  for (const row of position.board())
    for (const piece of row) if (piece) sum += (piece.color === side ? 1 : -1) * VALUE[piece.type];
  return sum;
}

// The user: a two-ply material player, at random among its best moves, so
// that the game lasts long enough to see captures, checks and promotions,
// and still ends.
function userChoice(position, pick) {
  const side = position.turn();
  let best = -Infinity;
  let choices = [];
  for (const move of position.moves({ verbose: true })) {
    const after = new chess.Chess(move.after);
    let worst = Infinity;
    if (after.isCheckmate()) worst = 100;
    else if (after.isGameOver()) worst = 0;
    for (const reply of after.isGameOver() ? [] : after.moves({ verbose: true })) {
      const answered = new chess.Chess(reply.after);
      worst = Math.min(worst, answered.isCheckmate() ? -100 : material(answered, side));
    }
    if (worst > best) [best, choices] = [worst, [move]];
    else if (worst === best) choices.push(move);
  }
  return choices[pick(choices.length)];
}

async function newGame(page, settings) {
  for (const [id, value] of Object.entries(settings)) {
    if (id === 'mode' || id === 'side' || id === 'time-kind') await page.selectOption(`#${id}`, value);
    else await page.fill(`#${id}`, value);
  }
  await page.click('#new-game');
}

test('a whole game against tenby, a tenth of a second a move, legal moves only', async () => {
  const page = await openPage();
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1' });
  await waitForState(page, ['human']);
  const pick = chooser(20261224);
  const judge = new chess.Chess();
  let plies = 0;
  for (;;) {
    const state = await waitForState(page, ['human', 'over'], 30000);
    if ((await state.getAttribute('data-state')) === 'over') break;
    // tenby's reply, judged here before the user moves again.
    const fen = await pageFen(page);
    const history = judge.history({ verbose: true });
    if (judge.fen() !== fen) {
      const moves = judge.moves({ verbose: true });
      const reply = moves.find((move) => new chess.Chess(move.after).fen() === fen);
      assert.ok(reply, `tenby's move from ${judge.fen()} to ${fen} is legal`);
      judge.move(reply);
      plies++;
    }
    if (plies === 20) await page.screenshot({ path: path.join(SHOTS, 'play.png') });
    const move = userChoice(judge, pick);
    await userMove(page, move, history.length === 0);  // the first move dragged, the rest clicked
    judge.move(move);
    plies++;
  }
  // The game over on the board the page shows, and its record the same game.
  const fen = await pageFen(page);
  if (judge.fen() !== fen) {
    const reply = judge.moves({ verbose: true }).find((move) => new chess.Chess(move.after).fen() === fen);
    assert.ok(reply, 'tenby\'s last move is legal');
    judge.move(reply);
  }
  assert.ok(judge.isGameOver(), `the game is over in ${fen}`);
  const replayed = new chess.Chess();
  replayed.loadPgn(await page.inputValue('#pgn'));
  assert.strictEqual(replayed.fen(), judge.fen(), 'the PGN is the game played');
  const result = judge.isCheckmate() ? (judge.turn() === 'w' ? '0-1' : '1-0') : '1/2-1/2';
  assert.match(await page.inputValue('#pgn'), new RegExp(`\\[Result "${result}"\\]`));
  assert.match(await page.textContent('#status'), new RegExp(result));
  console.log(`# whole game: ${judge.history().length} plies, ${await page.textContent('#status')}`);
  await page.close();
});

test('analysis shows lines within 2 s, answers isready, and stops within 100 ms', async () => {
  const page = await openPage({ width: 390, height: 844 });  // a phone's window
  const shown = performance.now();
  await newGame(page, { mode: 'analyse', fen: 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3' });
  await waitForState(page, ['analysing']);
  await page.waitForFunction(() => document.getElementById('line').textContent.length > 0, null, { timeout: 2000 });
  const firstLine = performance.now() - shown;
  // The line is in SAN and playable from the position, as the depth goes on.
  await page.waitForFunction(() => /depth ([6-9]|\d\d)/.test(document.getElementById('depth').textContent),
    null, { timeout: 5000 });
  const line = (await page.textContent('#line')).split(' ').filter((word) => !/^\d+\.+$/.test(word));
  const board = new chess.Chess(await pageFen(page));
  for (const san of line) board.move(san);
  assert.ok(line.length >= 1);
  assert.match(await page.textContent('#nps'), /nodes\/s/);
  assert.match(await page.textContent('#score'), /^[+-]?\d+\.\d\d$|^mate/);
  const readyMillis = await page.evaluate(async () => {
    const asked = performance.now();
    await window.tenbyEngine.isReady();
    return performance.now() - asked;
  });
  await page.screenshot({ path: path.join(SHOTS, 'analysis.png'), fullPage: true });
  const clicked = performance.now();
  await page.click('#analyse');
  await waitForState(page, ['idle'], 2000);
  const seenStopped = performance.now() - clicked;
  const stopMillis = Number(await page.getAttribute('body', 'data-stop-latency'));
  console.log(`# page: first line ${firstLine.toFixed(0)} ms after the analysis was asked for; ` +
    `readyok ${readyMillis.toFixed(1)} ms, bestmove ${stopMillis.toFixed(1)} ms after stop ` +
    `(${seenStopped.toFixed(0)} ms from the click, as the test saw it)`);
  assert.ok(readyMillis < 100, `isready answered in ${readyMillis} ms`);
  assert.ok(stopMillis < 100, `stop answered in ${stopMillis} ms`);
  // A move on the board starts the analysis again, of the new position.
  await userMove(page, { from: 'f1', to: 'b5' });
  await waitForState(page, ['analysing']);
  await page.waitForFunction(() => document.getElementById('line').textContent.startsWith('3...'),
    null, { timeout: 2000 });
  await page.click('#analyse');
  await waitForState(page, ['idle'], 2000);
  await page.close();
});

test('a FEN set-up with an underpromotion, take back, flip, and a FEN that does not set up', async () => {
  const page = await openPage();
  const start = '4k3/P7/8/8/8/8/7P/4K3 w - - 0 1';
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.2', fen: start });
  await waitForState(page, ['human']);
  assert.strictEqual(await pageFen(page), start);
  await userMove(page, { from: 'a7', to: 'a8', promotion: 'n' });
  await waitForState(page, ['human']);  // tenby has answered
  assert.strictEqual(await page.getAttribute('#board g[data-square="a8"]', 'data-piece'), 'wn');
  const pgn = await page.inputValue('#pgn');
  assert.ok(pgn.includes(`[FEN "${start}"]`), pgn);
  assert.match(pgn, /1\. a8=N\+? K\w\d/);
  await page.click('#take-back');
  await waitForState(page, ['human']);
  assert.strictEqual(await pageFen(page), start, 'take back undoes tenby\'s reply and the user\'s move');
  // Flipped, the a-file runs down the right of the board.
  const before = await squareCentre(page, 'a1');
  await page.click('#flip');
  await page.waitForTimeout(400);
  const after = await squareCentre(page, 'a1');
  assert.ok(after.x > before.x && after.y < before.y, 'a1 is at the top right');
  await page.fill('#fen', '8/8/8/8/8/8/8/8 w - - 0 1');
  await page.click('#new-game');
  assert.match(await page.textContent('#status'), /does not set up/);
  assert.strictEqual(await pageFen(page), start, 'the game stays as it was');
  await page.close();
});

test('a game on the clock: tenby answers within its time and both clocks run', async () => {
  const page = await openPage();
  await newGame(page, { side: 'b', 'time-kind': 'clock', 'clock-minutes': '0.5', 'clock-increment': '0' });
  await waitForState(page, ['human']);
  assert.match(await page.textContent('#clock-bottom'), /^Black 0:(2\d|30)/);
  const white = await page.textContent('#clock-top');
  assert.match(white, /^White 0:(2\d|30)/);
  await userMove(page, { from: 'e7', to: 'e5' });
  await waitForState(page, ['human']);
  assert.notStrictEqual(await page.textContent('#clock-top'), white, 'tenby\'s clock ran');
  assert.strictEqual(new chess.Chess(await pageFen(page)).turn(), 'b');
  await page.close();
});
