// A UCI conversation with an engine process: lines sent, lines awaited with
// a time limit, the exit status.
'use strict';
const { spawn } = require('child_process');
const readline = require('readline');

function startEngine(command, args = []) {
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let waiter = null;
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push({ line, at: performance.now() });
    if (waiter && waiter.pattern.test(line)) {
      const found = waiter;
      waiter = null;
      found.resolve({ line, at: performance.now() });
    }
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    lines,
    send: (line) => child.stdin.write(line + '\n'),
    close: () => child.stdin.end(),
    exited,
    // The next line from now on that matches `pattern`, within `millis`.
    waitFor(pattern, millis) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${pattern} within ${millis} ms`)), millis);
        waiter = { pattern, resolve: (found) => { clearTimeout(timer); resolve(found); } };
      });
    },
  };
}

module.exports = { startEngine };
