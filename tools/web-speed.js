#!/usr/bin/env node
// node tools/web-speed.js [ROUNDS] [MILLIS]
// The WebAssembly engine's speed against the native engine on this machine,
// in one run: the bench at depth 7 in node (build-web/tenby-node) and native
// (build/tenby-bench), alternated ROUNDS times (3); then the page's analysis
// in headless Chromium against native `go movetime MILLIS` (5000) on three
// positions, alternated too. Prints nodes a second and the ratios.
'use strict';
const path = require('path');
const { execFileSync } = require('child_process');
const root = path.resolve(__dirname, '..');
const web = path.join(root, 'web');
const { startEngine } = require(path.join(web, 'tests/uci-session.js'));
const browserKit = require(path.join(web, 'tests/browser.js'));

const ROUNDS = Number(process.argv[2] || 3);
const MILLIS = Number(process.argv[3] || 5000);
const NATIVE = path.join(root, 'build/tenby');
const POSITIONS = [
  'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
  'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
  'r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10',
];

function benchNps(command, args) {
  const output = execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return Number(/^nps (\d+)$/m.exec(output)[1]);
}

async function nativeNps(fen) {
  const engine = startEngine(NATIVE);
  engine.send('uci');
  await engine.waitFor(/^uciok$/, 5000);
  engine.send('setoption name Hash value 16');  // as the page sets it
  engine.send(`position fen ${fen}`);
  engine.send(`go movetime ${MILLIS}`);
  await engine.waitFor(/^bestmove/, MILLIS + 5000);
  const last = engine.lines.filter(({ line }) => / nps /.test(line)).pop().line;
  engine.send('quit');
  return Number(/ nps (\d+)/.exec(last)[1]);
}

function pageNps(page, fen) {
  return page.evaluate(({ fen, millis }) => new Promise((resolve) => {
    const engine = window.tenbyEngine;
    let last = null;
    engine.send('ucinewgame');
    engine.send(`position fen ${fen}`);
    engine.go(`go movetime ${millis}`, { info: (info) => { if (info.nps) last = info; }, bestmove: () => resolve(last.nps) });
  }), { fen, millis: MILLIS });
}

const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const millions = (nps) => (nps / 1e6).toFixed(2);

async function main() {
  const native = [], wasm = [];
  for (let round = 0; round < ROUNDS; round++) {
    native.push(benchNps(path.join(root, 'build/tenby-bench'), ['7']));
    wasm.push(benchNps(path.join(root, 'build-web/tenby-node'), ['bench', '7']));
    console.log(`bench 7, round ${round + 1}: native ${millions(native[round])} M, node ${millions(wasm[round])} M nodes/s`);
  }
  console.log(`bench: node at ${(100 * mean(wasm) / mean(native)).toFixed(1)}% of native`);
  const { server, url } = await browserKit.serveSite();
  const browser = await browserKit.launch();
  const page = await browserKit.openPage(await browser.newContext(), url, []);
  const ratios = [];
  for (const fen of POSITIONS) {
    const inPage = await pageNps(page, fen);
    const natively = await nativeNps(fen);
    ratios.push(inPage / natively);
    console.log(`go movetime ${MILLIS}: page ${millions(inPage)} M, native ${millions(natively)} M nodes/s ` +
      `(${(100 * inPage / natively).toFixed(1)}%) in ${fen}`);
  }
  console.log(`page analysis: ${(100 * mean(ratios)).toFixed(1)}% of native on average, ` +
    `${(100 * Math.min(...ratios)).toFixed(1)}% at least`);
  await browser.close();
  server.close();
}
main().catch((error) => { console.error(error); process.exit(1); });
