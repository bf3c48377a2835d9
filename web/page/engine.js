// The page's side of the engine: a UCI conversation with the worker. Every
// "go" is a search; its info lines and its bestmove belong to it, so that the
// lines of a search the page has already given up on are told apart from the
// lines of the one it now waits for.

// Reads an info line into {depth, multipv, score: {cp} or {mate}, nodes,
// nps, time, hashfull, pv}.
export function readInfo(line) {
  const words = line.split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(word)) {
      info[word] = Number(words[++i]);
    } else if (word === 'score') {
      const kind = words[++i];
      info.score = { [kind]: Number(words[++i]) };
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.bound = words[++i];
    } else if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    } else if (word === 'string') {
      break;
    }
  }
  return info;
}

// "option name NAME type spin default D min A max B" into {name, type, ...}.
export function readOption(line) {
  const match = /^option name (.+?) type (\w+)(.*)$/.exec(line);
  if (!match) return null;
  const option = { name: match[1], type: match[2] };
  for (const [, key, value] of match[3].matchAll(/ (default|min|max) (\S+)/g))
    option[key] = option.type === 'spin' ? Number(value) : value;
  return option;
}

// A score as centipawns for the side to move; mates far beyond any material.
export function centipawns(score) {
  if (!score) return 0;
  if (score.mate !== undefined) return score.mate > 0 ? 100000 - score.mate : -100000 - score.mate;
  return score.cp;
}

// Starts the engine; `onReady(engine)` once it has answered "uci" and
// "isready", `onFailure(text)` if its worker cannot run.
export function startEngine(onReady, onFailure) {
  const worker = new Worker('engine-worker.js');
  const searches = [];  // searches sent and not yet answered, oldest first
  const readyWaiters = [];  // one for each isready sent, in order
  const engine = {
    options: {},  // what the engine offers, by name
    send: (line) => worker.postMessage(line),
    // Sends an option only as the engine names it; unknown ones it would ignore.
    setOption(name, value) {
      if (engine.options[name]) engine.send(`setoption name ${name} value ${value}`);
    },
    // Sends "go ..."; handlers.info(info) for each info line, handlers.bestmove(move) at its end.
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
    close: () => worker.terminate(),
    isReady: () => new Promise((resolve) => {
      readyWaiters.push(resolve);
      engine.send('isready');
    }),
  };
  worker.onmessage = (event) => {
    const line = event.data;
    if (typeof line !== 'string') {
      if (line?.failed) onFailure?.(line.failed);
      return;
    }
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
    } else if (line.startsWith('option ')) {
      const option = readOption(line);
      if (option) engine.options[option.name] = option;
    } else if (line === 'uciok') {
      engine.isReady().then(() => onReady(engine));
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    onFailure?.(`the engine's worker failed: ${event.message || 'it could not load'}`);
  };
  engine.send('uci');
  // No log in the browser: it would only grow in the module's memory.
  engine.send('setoption name LogFile value <empty>');
  return engine;
}
