#!/usr/bin/env node
// tenby-node [bench [DEPTH]]
// The WebAssembly engine as a console engine: UCI (or either xboard dialect)
// on standard input and output, as the native engine speaks it, so that the
// usual tools can check the module; `bench [DEPTH]` runs the engine's bench.
'use strict';
const fs = require('fs');
const path = require('path');
const createTenby = require(path.join(__dirname, 'tenby.js'));

const args = process.argv.slice(2);

// The engine's exit status is 1 in every case, as the native engine's is: a
// GUI that has gone (its pipe broken under a write), an abort of the module,
// anything thrown. An error is said in one line, never with the module's code.
function leave() {
  process.exit(1);
}
process.stdout.on('error', leave);
process.stderr.on('error', leave);
function failed(error) {
  process.stderr.write(`tenby-node: ${error && error.message ? error.message : error}\n`);
  leave();
}
process.on('uncaughtException', failed);
process.on('unhandledRejection', failed);

// atoi's reading of a depth: its leading digits, 0 for none.
function depthOf(text) {
  const depth = parseInt(text, 10);
  return Number.isNaN(depth) ? 0 : depth;
}

function speakOverStandardStreams(engine) {
  // A GUI's interrupt must not end the game; on a terminal it is the user's Ctrl-C.
  if (!process.stdin.isTTY) process.on('SIGINT', () => {});
  process.stdin.on('data', (chunk) => {
    engine.ccall('tenbyInput', null, ['array', 'number'], [chunk, chunk.length]);
  });
  process.stdin.on('end', () => engine.ccall('tenbyEndInput', null, [], []));
  engine.ccall('tenbyStart', null, [], []);
}

createTenby({
  // Handed over as bytes: node's fetch cannot load a file path.
  wasmBinary: fs.readFileSync(path.join(__dirname, 'tenby.wasm')),
  print: (line) => process.stdout.write(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  onEngineEnd: leave,
}).then((engine) => {
  if (args[0] === 'bench') {
    const status = engine.ccall('tenbyBench', 'number', ['number'],
      [args.length > 1 ? depthOf(args[1]) : 7]);
    process.exit(status);
  }
  speakOverStandardStreams(engine);
});
