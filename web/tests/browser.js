// What the page's browser tests share: the site served on a free port (with
// or without the isolation headers), Debian's Chromium through playwright-core
// (never a browser of its own), pages whose console errors fail the test,
// moves made on the board as a user makes them, and screenshots in the
// build folder.
'use strict';
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const { serve } = require('../serve.js');

const BUILD = path.resolve(__dirname, '../../', process.env.WEB || 'build-web');
const SITE = path.join(BUILD, 'site');
const SHOTS = path.join(BUILD, 'screenshots');
// Every wait in these tests has a limit; a whole test has one too.
const TEST_LIMIT = { timeout: 90000 };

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

async function launch() {
  fs.mkdirSync(SHOTS, { recursive: true });
  return chromium.launch({
    executablePath: chromiumPath(),
    timeout: 30000,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

async function serveSite() {
  const server = await serve(SITE, 0);
  return { server, url: `http://localhost:${server.address().port}/` };
}

// A page whose console errors and exceptions land in `problems`.
async function openPage(context, url, problems, state = 'human') {
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  page.on('console', (message) => {
    // Errors, and the board's warnings (a square it was handed that is none).
    if (message.type() === 'error' || (message.type() === 'warning' && /invalid square|no piece on/.test(message.text())))
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  await page.goto(url);
  if (state) await waitForState(page, [state], 30000);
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

// A move for the user's side on the board, the promotion piece chosen in the
// page's chooser; resolves once the page has it.
async function userMove(page, move, byDrag = false) {
  const before = await pageFen(page);
  await (byDrag ? dragMove : clickMove)(page, move.from, move.to);
  if (move.promotion) await page.click(`#promotion button[data-piece=${move.promotion}]`);
  await page.waitForFunction((fen) => document.body.dataset.fen !== fen, before, { timeout: 5000 });
}

// The set-up form filled in, and a new game started.
async function newGame(page, settings) {
  const selects = ['mode', 'side', 'time-kind', 'level'];
  for (const [id, value] of Object.entries(settings)) {
    if (selects.includes(id)) await page.selectOption(`#${id}`, value);
    else await page.fill(`#${id}`, value);
  }
  await page.click('#new-game');
}

function shot(page, name) {
  return page.screenshot({ path: path.join(SHOTS, `${name}.png`), fullPage: true });
}

// Console errors collected so far fail the test that made them.
function noProblems(problems) {
  assert.deepStrictEqual(problems.splice(0), [], 'the browser console stays free of errors');
}

module.exports = { BUILD, SITE, TEST_LIMIT, launch, serveSite, openPage, waitForState, pageFen, squareCentre,
  clickMove, dragMove, userMove, newGame, shot, noProblems };
