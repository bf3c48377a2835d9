// The node launcher, build-web/tenby-node, as a GUI meets it: UCI on its
// standard streams, answering during an infinite search, and the bench.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startEngine } = require('./uci-session.js');

const LAUNCHER = path.resolve(__dirname, '../../', process.env.WEB || 'build-web', 'tenby-node');

test('uci, isready during go infinite, stop, bestmove, quit', async () => {
  const engine = startEngine(LAUNCHER);
  engine.send('uci');
  await engine.waitFor(/^uciok$/, 10000);
  engine.send('isready');
  await engine.waitFor(/^readyok$/, 2000);
  engine.send('position startpos moves e2e4 e7e5');
  engine.send('go infinite');
  await engine.waitFor(/^info depth 6 /, 5000);
  let sent = performance.now();
  engine.send('isready');
  const ready = await engine.waitFor(/^readyok$/, 1000);
  const readyMillis = ready.at - sent;
  assert.ok(!engine.lines.some((entry) => entry.line.startsWith('bestmove')), 'the search went on');
  sent = performance.now();
  engine.send('stop');
  const best = await engine.waitFor(/^bestmove /, 1000);
  const stopMillis = best.at - sent;
  assert.match(best.line, /^bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$/);
  engine.send('quit');
  assert.strictEqual(await engine.exited, 1, 'the engine exits with status 1');
  console.log(`# node launcher: readyok ${readyMillis.toFixed(1)} ms and bestmove ` +
    `${stopMillis.toFixed(1)} ms after they were asked for during go infinite`);
  assert.ok(readyMillis < 100 && stopMillis < 100);
});

test('the end of input ends an infinite search and the engine', async () => {
  const engine = startEngine(LAUNCHER);
  engine.send('uci');
  engine.send('go infinite');
  const best = engine.waitFor(/^bestmove /, 5000);
  engine.close();
  await best;
  assert.strictEqual(await engine.exited, 1);
});

// A thinking thread that waits on the module's main thread at its input
// checks (one every 10000 nodes) stalls for a round trip each time: in a page
// that cost a tenth of the search's speed. It may ask the main thread only
// to write its lines.
test('the thinking thread checks its input without the main thread', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tenby-'));
  const counted = path.join(folder, 'calls');
  process.env.TENBY_MAIN_THREAD_CALLS = counted;  // the launcher takes it with it
  const hook = path.join(__dirname, 'fixtures/main-thread-calls.js');
  const engine = startEngine(process.execPath, ['-r', hook, LAUNCHER]);
  delete process.env.TENBY_MAIN_THREAD_CALLS;
  engine.send('uci');
  engine.send('position startpos');
  engine.send('go nodes 5000000');
  await engine.waitFor(/^bestmove /, 30000);
  engine.send('quit');
  await engine.exited;
  const calls = Number(fs.readFileSync(counted, 'utf8'));
  fs.rmSync(folder, { recursive: true });
  console.log(`# ${calls} calls on the main thread for 500 input checks and ${engine.lines.length} lines`);
  assert.ok(calls < 250, `${calls} calls on the main thread`);
});

test('bench gives the search signature', () => {
  let output = '';
  try {
    // A module that corrupts its positions can search for ever: a minute is
    // two hundred times what the bench takes.
    output = execFileSync(LAUNCHER, ['bench', '5'], { encoding: 'utf8', timeout: 60000 });
  } catch (error) {
    assert.fail(`bench failed: ${error.status} ${error.stderr}`);
  }
  assert.match(output, /^nodes 2513210$/m);
});
