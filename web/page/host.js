// What the page needs of its host and browser before the engine can start:
// served over http(s) (a page opened as a file cannot start the engine's
// workers), WebAssembly, and shared memory between the engine's threads,
// which browsers give only to a cross-origin isolated page. A host that
// sends no isolation headers is covered by the page's service worker, which
// adds them to every response it serves (a reload once it is in place); the
// same worker keeps the site for use offline.

const RELOADED = 'tenby.isolation-reload';

function registerWorker() {
  return navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready);
}

// Resolves once the engine can start; rejects with the reason it cannot.
export async function checkHost() {
  if (location.protocol === 'file:')
    throw new Error('This page was opened as a file. Browsers do not let it start its engine from there: ' +
      'serve its folder over http, for instance with "python3 -m http.server" in that folder, and open the address it gives.');
  if (typeof WebAssembly !== 'object')
    throw new Error('This browser has no WebAssembly, which the engine is built for: use a current Chrome, Edge, Firefox or Safari.');
  const workers = 'serviceWorker' in navigator && window.isSecureContext;
  // Kept for offline use wherever it can be: on an isolated host too.
  const registered = workers ? registerWorker().catch(() => null) : Promise.resolve(null);
  if (window.crossOriginIsolated && typeof SharedArrayBuffer === 'function') {
    sessionStorage.removeItem(RELOADED);
    return;
  }
  if (workers && !sessionStorage.getItem(RELOADED)) {
    const registration = await registered;
    if (registration) {
      // Once the worker controls the page, its responses carry the headers.
      sessionStorage.setItem(RELOADED, '1');
      if (!navigator.serviceWorker.controller)
        await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
      location.reload();
      await new Promise(() => {});  // the reload takes over
    }
  }
  sessionStorage.removeItem(RELOADED);
  throw new Error('This browser does not give the page shared memory (SharedArrayBuffer), which the engine\'s threads need. ' +
    (workers ? 'Its service worker could not supply it either (a private window may block service workers). '
      : 'The page must be served over https, or from localhost, for its service worker to supply it. ') +
    'Use a current Chrome, Edge, Firefox or Safari, or a host that sends the headers Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.');
}
