// Analysis in headless Chromium: the engine's lines (one to five, in SAN,
// clicked to play into), the eval bar and best-move arrow, the engine switch
// that stays off, isready and stop while it thinks, the move list (clicked,
// arrow keys, Home, End) and side lines, PGN in and out, the FEN copy.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { TEST_LIMIT, launch, serveSite, openPage: open, waitForState, pageFen, userMove, newGame, shot,
  noProblems } = require('./browser.js');

let chess;
let site;
let browser;
const problems = [];

test.before(async () => {
  chess = await import('chess.js');
  site = await serveSite();
  browser = await launch();
});

test.after(async () => {
  await browser?.close();
  site?.server.close();
});

test.afterEach(() => noProblems(problems));

async function openPage(viewport = { width: 1200, height: 800 }) {
  const context = await browser.newContext({ viewport, permissions: ['clipboard-read', 'clipboard-write'] });
  return open(context, site.url, problems);
}

const ITALIAN = 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3';

// The SAN moves of each line shown, without move numbers.
async function shownLines(page) {
  return page.$$eval('#lines li', (items) => items.map((item) => ({
    score: item.querySelector('.line-score').textContent,
    moves: [...item.querySelectorAll('.line-move')].map((button) => button.textContent),
  })));
}

test('analysis: lines within 2 s, isready and stop within 100 ms, a move starts it again', TEST_LIMIT, async () => {
  const page = await openPage({ width: 390, height: 844 });  // a phone's window
  const shown = performance.now();
  await newGame(page, { mode: 'analyse', fen: ITALIAN });
  await waitForState(page, ['analysing']);
  await page.waitForSelector('#lines li', { timeout: 2000 });
  const firstLine = performance.now() - shown;
  await page.waitForFunction(() => /depth ([6-9]|\d\d)/.test(document.getElementById('depth').textContent),
    null, { timeout: 5000 });
  const [line] = await shownLines(page);
  const board = new chess.Chess(ITALIAN);
  for (const san of line.moves) board.move(san);
  assert.match(await page.textContent('#nps'), /nodes\/s/);
  assert.match(await page.textContent('#hashfull'), /^table \d+% full$/);
  assert.match(line.score, /^[+-]?\d+\.\d\d$|^#/);
  const readyMillis = await page.evaluate(async () => {
    const asked = performance.now();
    await window.tenbyEngine.isReady();
    return performance.now() - asked;
  });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `the page fits a phone's 390 px (${width})`);
  await shot(page, 'analysis-phone');
  await page.uncheck('#engine-on');
  await waitForState(page, ['idle'], 2000);
  const stopMillis = Number(await page.getAttribute('body', 'data-stop-latency'));
  console.log(`# page: first line ${firstLine.toFixed(0)} ms after the analysis was asked for; ` +
    `readyok ${readyMillis.toFixed(1)} ms, bestmove ${stopMillis.toFixed(1)} ms after stop`);
  assert.ok(readyMillis < 100, `isready answered in ${readyMillis} ms`);
  assert.ok(stopMillis < 100, `stop answered in ${stopMillis} ms`);
  // Off stays off: a move does not start the engine again.
  await userMove(page, { from: 'f1', to: 'b5' });
  await waitForState(page, ['idle']);
  await page.waitForTimeout(300);
  assert.strictEqual(await page.locator('#lines li').count(), 0, 'no lines with the engine off');
  await page.check('#engine-on');
  await waitForState(page, ['analysing']);
  await page.waitForFunction(() => document.querySelector('#lines li')?.textContent.includes('3...'));
  await page.close();
});

test('five lines in SAN with scores, the eval bar and arrow, a line clicked to play into', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { mode: 'analyse', fen: ITALIAN });
  await page.selectOption('#line-count', '5');
  await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 5 &&
    /depth ([5-9]|\d\d)/.test(document.getElementById('depth').textContent), null, { timeout: 10000 });
  await page.uncheck('#engine-on');  // the lines stay as they were
  await waitForState(page, ['idle']);
  const lines = await shownLines(page);
  const firsts = lines.map((line) => line.moves[0]);
  assert.strictEqual(new Set(firsts).size, 5, `five different first moves: ${firsts}`);
  for (const line of lines) {
    const board = new chess.Chess(ITALIAN);
    for (const san of line.moves) board.move(san);  // throws if not SAN legal in turn
  }
  assert.strictEqual(await page.locator('#board .arrow').count(), 1, 'the best move as an arrow');
  const share = Number(await page.getAttribute('#eval-bar', 'aria-valuenow'));
  assert.ok(share > 20 && share < 80, `an even opening is near the middle of the bar (${share})`);
  await shot(page, 'analysis-lines');
  // The second line's second move clicked: both its moves are played.
  await page.locator('#lines li').nth(1).locator('.line-move').nth(1).click();
  const expected = new chess.Chess(ITALIAN);
  expected.move(lines[1].moves[0]);
  expected.move(lines[1].moves[1]);
  await page.waitForFunction((fen) => document.body.dataset.fen === fen, expected.fen());
  await page.close();
});

test('the move list: clicks, arrow keys, Home and End; a move from the past makes a side line', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { mode: 'analyse', fen: '' });
  await page.uncheck('#engine-on');
  await waitForState(page, ['idle']);
  for (const [from, to] of [['e2', 'e4'], ['e7', 'e5'], ['g1', 'f3'], ['b8', 'c6']]) {
    await userMove(page, { from, to });
    await waitForState(page, ['idle']);
  }
  const fenAt = (sans) => { const c = new chess.Chess(); for (const san of sans) c.move(san); return c.fen(); };
  await page.click('#moves button.move >> text=e5');
  assert.strictEqual(await pageFen(page), fenAt(['e4', 'e5']));
  await page.focus('#moves button.move >> text=e5');
  await page.keyboard.press('ArrowLeft');
  assert.strictEqual(await pageFen(page), fenAt(['e4']));
  await page.keyboard.press('End');
  assert.strictEqual(await pageFen(page), fenAt(['e4', 'e5', 'Nf3', 'Nc6']));
  await page.keyboard.press('Home');
  assert.strictEqual(await pageFen(page), new chess.Chess().fen());
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.strictEqual(await pageFen(page), fenAt(['e4', 'e5']));
  // From after 1...e5, 2. Bc4 by the move box: a side line beside 2. Nf3.
  await page.fill('#move-box', 'Bc4');
  await page.press('#move-box', 'Enter');
  await waitForState(page, ['idle']);
  assert.strictEqual(await pageFen(page), fenAt(['e4', 'e5', 'Bc4']));
  assert.match(await page.textContent('#moves'), /Nf3 Nc6 \(\s*2\. Bc4\s*\)|2\. Nf3 \(\s*2\. Bc4\s*\) 2\.\.\. Nc6/);
  const pgn = await page.inputValue('#pgn');
  assert.match(pgn, /2\. Nf3 \(2\. Bc4\) 2\.\.\. Nc6/);
  const replayed = new chess.Chess();
  replayed.loadPgn(pgn);
  assert.strictEqual(replayed.fen(), fenAt(['e4', 'e5', 'Nf3', 'Nc6']), 'the PGN\'s main line, read by chess.js');
  assert.strictEqual(await page.inputValue('#current-fen'), fenAt(['e4', 'e5', 'Bc4']));
  await page.click('#pgn-box summary');
  await page.click('#copy-fen');
  await page.waitForFunction(() => /FEN copied/.test(document.getElementById('status').textContent));
  assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), fenAt(['e4', 'e5', 'Bc4']));
  await shot(page, 'move-list');
  await page.close();
});

test('PGN import pasted or from a file: comments and side lines kept or dropped, a bad move refused', TEST_LIMIT, async () => {
  const page = await openPage();
  const pgn = '[Event "x"]\n[White "A"]\n[Black "B"]\n\n1. e4 {best by test} e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3 Nc6 3. Bb5 a6 *';
  await page.click('#pgn-box summary');
  await page.fill('#pgn', pgn);
  await page.click('#load-pgn');
  await page.waitForFunction(() => /PGN loaded: 6 plies/.test(document.getElementById('status').textContent));
  assert.strictEqual(await page.locator('#moves button.move').count(), 10);
  assert.match(await page.textContent('#moves'), /best by test/);
  assert.match(await page.inputValue('#pgn'), /1\. e4 \{best by test\} 1\.\.\. e5 \(1\.\.\. c5 2\. Nf3 \(2\. c3\) 2\.\.\. d6\) 2\. Nf3/);
  await page.uncheck('#keep-lines');
  await page.fill('#pgn', pgn);
  await page.click('#load-pgn');
  await page.waitForFunction(() => document.querySelectorAll('#moves button.move').length === 6);
  assert.doesNotMatch(await page.textContent('#moves'), /best by test|c5/);
  // From a file, as the file chooser gives it.
  await page.setInputFiles('#pgn-file', { name: 'game.pgn', mimeType: 'text/plain', buffer: Buffer.from('1. d4 d5 2. c4 *') });
  await page.waitForFunction(() => /PGN loaded: 3 plies/.test(document.getElementById('status').textContent));
  await page.fill('#pgn', '1. e4 e5 2. Ke3 *');
  await page.click('#load-pgn');
  assert.match(await page.textContent('#status'), /refused: the move Ke3 is not legal/);
  await page.close();
});
