// The site on hosts as users have them, in headless Chromium: a plain static
// server with no isolation headers (python3 -m http.server), offline once
// it has been opened, a page opened as a file; the manifest and service
// worker that make it installable; settings and the game kept across
// reloads; the dark theme; and axe-core's accessibility rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { SITE, TEST_LIMIT, launch, serveSite, openPage, waitForState, pageFen, userMove, newGame, shot,
  noProblems } = require('./browser.js');

const AXE = require.resolve('axe-core/axe.min.js');

let site;
let plain;  // python3 -m http.server: no special headers at all
let browser;
const problems = [];

// python3's static server on a free port; resolves to {child, url}.
function startPlainServer() {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], { cwd: SITE, stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('python3 -m http.server did not start')), 10000);
    child.stdout.on('data', (chunk) => {
      const port = /port (\d+)/.exec(String(chunk));
      if (port) {
        clearTimeout(timer);
        resolve({ child, url: `http://127.0.0.1:${port[1]}/` });
      }
    });
    child.on('error', reject);
  });
}

test.before(async () => {
  site = await serveSite();
  plain = await startPlainServer();
  browser = await launch();
});

test.after(async () => {
  await browser?.close();
  site?.server.close();
  plain?.child.kill();
});

test.afterEach(() => noProblems(problems));

test('python3 -m http.server: the service worker isolates the page; it plays, analyses, and works offline', TEST_LIMIT, async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await openPage(context, plain.url, problems);
  assert.strictEqual(await page.evaluate(() => window.crossOriginIsolated), true);
  assert.ok(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)), 'the service worker controls the page');
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1' });
  await waitForState(page, ['human']);
  await userMove(page, { from: 'e2', to: 'e4' });
  await waitForState(page, ['human']);
  await newGame(page, { mode: 'analyse' });
  await page.waitForSelector('#lines li', { timeout: 5000 });
  // The manifest as a browser reads it for installing: a name, a start, an icon that loads.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const response = await fetch(link.href);
    const json = await response.json();
    const icon = await fetch(new URL(json.icons[0].src, link.href));
    return { ...json, iconOk: icon.ok };
  });
  assert.ok(manifest.name && manifest.start_url && manifest.display === 'standalone' && manifest.iconOk);
  // Offline: the site comes from the worker's cache, engine and all.
  await context.setOffline(true);
  await page.reload();
  await waitForState(page, ['analysing', 'idle', 'human'], 30000);
  await page.waitForSelector('#lines li', { timeout: 10000 });
  await shot(page, 'offline');
  await context.setOffline(false);
  await context.close();
});

test('opened as a file, the page says plainly why it cannot run', TEST_LIMIT, async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `file://${path.join(SITE, 'index.html')}`, [], null);
  await page.waitForSelector('#problem:not([hidden])', { timeout: 10000 });
  assert.match(await page.textContent('#problem'), /opened as a file.*python3 -m http\.server/);
  await context.close();
});

test('settings and the game in progress kept across a reload; the dark theme follows the system', TEST_LIMIT, async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await openPage(context, site.url, problems);
  await page.click('#settings-box summary');
  await page.selectOption('#theme', 'dark');
  await page.selectOption('#board-scheme', 'green');
  await page.selectOption('#piece-set', 'staunty');
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1' });
  await waitForState(page, ['human']);
  await userMove(page, { from: 'd2', to: 'd4' });
  await waitForState(page, ['human']);
  const fen = await pageFen(page);
  await page.reload();
  await waitForState(page, ['human'], 30000);
  assert.strictEqual(await pageFen(page), fen, 'the game goes on where it was');
  assert.strictEqual(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.match(await page.getAttribute('#board svg', 'class'), /green/);
  assert.match(await page.getAttribute('#board use.piece', 'href'), /staunty\.svg/);
  assert.strictEqual(await page.inputValue('#move-seconds'), '0.1');
  await shot(page, 'dark-green-staunty');
  await context.close();
  const darkSystem = await browser.newContext({ colorScheme: 'dark' });
  const second = await openPage(darkSystem, site.url, problems);
  assert.strictEqual(await second.getAttribute('html', 'data-theme'), 'dark', 'theme "as the system" on a dark system');
  await darkSystem.close();
  const lightSystem = await browser.newContext({ colorScheme: 'light' });
  const third = await openPage(lightSystem, site.url, problems);
  assert.strictEqual(await third.getAttribute('html', 'data-theme'), 'light');
  await lightSystem.close();
});

async function seriousViolations(page) {
  await page.addScriptTag({ path: AXE });
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.filter((violation) => ['serious', 'critical'].includes(violation.impact))
    .map((violation) => `${violation.id} (${violation.impact}): ${violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')}`);
}

test('axe-core: no serious or critical violation on the play and analysis views, light and dark', TEST_LIMIT, async () => {
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ colorScheme, viewport: { width: 1200, height: 900 } });
    const page = await openPage(context, site.url, problems);
    await page.click('#pgn-box summary');
    await page.click('#settings-box summary');
    assert.deepStrictEqual(await seriousViolations(page), [], `play view, ${colorScheme}`);
    await newGame(page, { mode: 'analyse' });
    await page.waitForSelector('#lines li');
    await page.uncheck('#engine-on');
    await waitForState(page, ['idle']);
    assert.deepStrictEqual(await seriousViolations(page), [], `analysis view, ${colorScheme}`);
    // The board from the keyboard alone: the move box, then the status says it.
    await page.focus('#move-box');
    await page.keyboard.type('e4');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.ply === '1');
    assert.ok(await page.locator('.cm-chessboard-accessibility table').count() > 0, 'the board as a table of squares');
    assert.match(await page.textContent('.cm-chessboard-accessibility'), /pawn/i);
    await context.close();
  }
});
