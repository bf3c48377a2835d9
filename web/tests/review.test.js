// Game review in headless Chromium: a 40-move game (80 positions) loaded as
// PGN and reviewed at depth 9 within a minute, its graph drawn with a point
// a move, and the move planted in it that leaves the queen to be taken for
// nothing marked a blunder, with a better move named.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launch, serveSite, openPage, waitForState, shot, noProblems } = require('./browser.js');

const GAME = require('./fixtures/review-game.js');
const PLANTED = { ply: 29, san: 'Qb5' };  // White's 15th move
// The review shares its positions among engines on the other cores: the
// minute holds on a machine with eight or more; with fewer, it only has to end.
const LIMIT = require('os').cpus().length >= 8 ? 60 : 300;

let site;
let browser;
const problems = [];

test.before(async () => {
  site = await serveSite();
  browser = await launch();
});

test.after(async () => {
  await browser?.close();
  site?.server.close();
});

test('review of a 40-move game at depth 9: under a minute, a graph, the planted blunder', { timeout: (LIMIT + 60) * 1000 }, async () => {
  const page = await openPage(await browser.newContext({ viewport: { width: 1200, height: 900 } }), site.url, problems);
  await page.click('#pgn-box summary');
  await page.fill('#pgn', GAME);
  await page.click('#load-pgn');
  await page.waitForFunction(() => /PGN loaded: 80 plies/.test(document.getElementById('status').textContent));
  await page.click('#review-box summary');
  await page.fill('#review-depth', '9');
  const started = performance.now();
  await page.click('#review');
  await page.waitForSelector('body[data-reviewed]', { state: 'attached', timeout: LIMIT * 1000 });
  const seconds = (performance.now() - started) / 1000;
  console.log(`# review: 81 positions at depth 9 in ${seconds.toFixed(1)} s (the page says ` +
    `${await page.getAttribute('body', 'data-reviewed')} s); ${await page.textContent('#status')}`);
  assert.ok(seconds < LIMIT, `the review took ${seconds} s`);
  assert.strictEqual(await page.locator('#graph circle.graph-point').count(), 80, 'a point for each move');
  assert.ok((await page.getAttribute('#graph path.graph-area', 'd')).split('L').length > 80);
  const planted = page.locator(`#graph circle[data-ply="${PLANTED.ply}"]`);
  assert.match(await planted.getAttribute('class'), /blunder/);
  const entry = page.locator('#review-list li', { hasText: PLANTED.san }).first();
  assert.match(await entry.textContent(), /Qb5\s*blunder; better \S+/);
  assert.strictEqual(await page.locator('#moves button.move.blunder', { hasText: PLANTED.san }).count(), 1);
  // A point clicked goes to the position after its move.
  await planted.click();
  await page.waitForFunction((ply) => document.body.dataset.ply === String(ply), PLANTED.ply);
  await waitForState(page, ['analysing', 'idle']);
  await shot(page, 'review');
  // A review given up for a new game: the game starts, and no review ends it.
  await page.click('#review');
  await page.waitForFunction(() => /Reviewing: position [2-9]/.test(document.getElementById('status').textContent));
  await page.selectOption('#mode', 'play');
  await page.fill('#fen', '');
  await page.click('#new-game');
  await waitForState(page, ['human']);
  await page.waitForTimeout(1500);
  assert.match(await page.textContent('#status'), /^Your move/);
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '0');
  await page.close();
  noProblems(problems);
});
