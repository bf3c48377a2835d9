// The engine's worker: the WebAssembly module, its command loop on a thread
// of its own, speaking UCI by messages. Each message in is one input line;
// each message out is one line the engine wrote, or {ended: true} once it has
// ended. Lines that come while the module loads wait for it.
'use strict';
importScripts('tenby.js');

const encoder = new TextEncoder();
const waiting = [];
let engine = null;

function pass(line) {
  const bytes = encoder.encode(line + '\n');
  engine.ccall('tenbyInput', null, ['array', 'number'], [bytes, bytes.length]);
}

self.onmessage = (event) => {
  if (engine) pass(event.data);
  else waiting.push(event.data);
};

createTenby({
  // The module's own threads load it from here.
  mainScriptUrlOrBlob: 'tenby.js',
  print: (line) => postMessage(line),
  printErr: (line) => console.warn('tenby:', line),
  onEngineEnd: () => postMessage({ ended: true }),
}).then((module) => {
  engine = module;
  engine.ccall('tenbyStart', null, [], []);
  for (const line of waiting.splice(0)) pass(line);
}, (error) => postMessage({ failed: `the engine did not start: ${error?.message || error}` }));
