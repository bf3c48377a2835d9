// The node launcher under what ends native engines cleanly: every thread the
// engine offers, and a GUI that goes away mid-think. Status 1 each time, as
// the native engine's, and no word of the module's own code.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { spawn } = require('child_process');
const { startEngine } = require('./uci-session.js');

const LAUNCHER = path.resolve(__dirname, '../../', process.env.WEB || 'build-web', 'tenby-node');

test('the most threads the engine offers search and answer', { timeout: 60000 }, async () => {
  const engine = startEngine(LAUNCHER);
  engine.send('uci');
  const offer = await engine.waitFor(/^option name Threads /, 10000);
  const most = Number(/ max (\d+)/.exec(offer.line)[1]);
  engine.send(`setoption name Threads value ${most}`);
  engine.send('position startpos moves e2e4 e7e5');
  engine.send('go depth 7');
  await engine.waitFor(/^bestmove [a-h][1-8][a-h][1-8]/, 40000);
  engine.send('quit');
  assert.strictEqual(await engine.exited, 1);
});

// Which of the GUI's ends of the pipes go, during a search that still has
// more than a second to run.
const DEATHS = [
  { name: 'its input ends', go: 'go movetime 1500', input: true, output: false },
  { name: 'nobody reads its output', go: 'go infinite', input: false, output: true },
  { name: 'both', go: 'go infinite', input: true, output: true },
];

for (const death of DEATHS) {
  test(`a GUI that has gone, ${death.name}: status 1, nothing said`, { timeout: 20000 }, async () => {
    const child = spawn(LAUNCHER, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    let said = '';
    child.stderr.on('data', (chunk) => { said += chunk; });
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
    const thinking = new Promise((resolve) => child.stdout.on('data', (chunk) => {
      if (/^info depth 5 /m.test(chunk)) resolve();
    }));
    child.stdin.write(`uci\nsetoption name Threads value 2\nposition startpos\n${death.go}\n`);
    await thinking;
    if (death.output) child.stdout.destroy();
    if (death.input) child.stdin.end();
    assert.strictEqual(await exited, 1);
    assert.strictEqual(said, '');
  });
}
