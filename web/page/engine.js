// The page's side of the engine: a UCI conversation with the worker. Every
// "go" is a search; its info lines and its bestmove belong to it, so that the
// lines of a search the page has already given up on are told apart from the
// lines of the one it now waits for.

// Reads an info line into {depth, score: {cp} or {mate}, nodes, nps, time, pv}.
export function readInfo(line) {
  const words = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'depth' || word === 'nodes' || word === 'nps' || word === 'time') {
      info[word] = Number(words[++i]);
    } else if (word === 'score') {
      const kind = words[++i];
      info.score = { [kind]: Number(words[++i]) };
    } else if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
  }
  return info;
}

// Starts the engine; `onReady` once it has answered "uci" and "isready".
export function startEngine(onReady) {
  const worker = new Worker('engine-worker.js');
  const searches = [];  // searches sent and not yet answered, oldest first
  const readyWaiters = [];  // one for each isready sent, in order
  const engine = {
    send: (line) => worker.postMessage(line),
    // Sends "go ..." ; handlers.info(info) for each info line, handlers.bestmove(move) at its end.
    go(command, handlers) {
      const search = { handlers, sentAt: performance.now(), stoppedAt: null, abandoned: false };
      searches.push(search);
      engine.send(command);
      return search;
    },
    // Stops the search now under way; its bestmove still comes, to handlers
    // that may ignore it.
    stop(search) {
      if (search && search.stoppedAt === null) search.stoppedAt = performance.now();
      engine.send('stop');
    },
    // Gives the search up: what it still says is ignored.
    abandon(search) {
      if (!search) return;
      search.abandoned = true;
      engine.stop(search);
    },
    isReady: () => new Promise((resolve) => {
      readyWaiters.push(resolve);
      engine.send('isready');
    }),
  };
  worker.onmessage = (event) => {
    const line = event.data;
    if (typeof line !== 'string') return;
    const search = searches[0];
    if (line.startsWith('info ') && search && !search.abandoned) {
      search.handlers.info?.(readInfo(line));
    } else if (line.startsWith('bestmove')) {
      searches.shift();
      if (search && !search.abandoned) {
        search.answeredAt = performance.now();
        search.handlers.bestmove?.(line.split(/\s+/)[1], search);
      }
    } else if (line === 'readyok') {
      readyWaiters.shift()?.();
    } else if (line === 'uciok') {
      engine.isReady().then(() => onReady(engine));
    }
  };
  worker.onerror = (event) => console.error('tenby worker:', event.message);
  engine.send('uci');
  // No log in the browser: it would only grow in the module's memory.
  engine.send('setoption name LogFile value <empty>');
  return engine;
}
