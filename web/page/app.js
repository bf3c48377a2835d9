// The page: a game against tenby, or an analysis with it, on one board; the
// parts live in their own modules (board, game, engine, analysis, review,
// settings) and meet here. tenby only ever hears UCI positions that the page
// has checked, and searches.
import { checkHost } from './host.js';
import { startEngine, centipawns } from './engine.js';
import * as view from './board.js';
import { drawMoves, moveButton } from './movelist.js';
import { readSetup, showSetupKind, fillControls, showLevelOffer } from './setup.js';
import { newTree, play, pathTo, chessAt, mainLine, lastOfLine, cut, moveNumberOf, moveFromUci,
  readPgn, writePgn, indexPath, followIndexes } from './game.js';
import { readFen } from './rules.js';
import { clearAnalysis, showInfo, bestMoveShown } from './analysis.js';
import { reviewGame, reviewEngines, drawGraph, MARK } from './review.js';
import { loadSettings, saveSettings, loadGame, saveGame, applyTheme } from './settings.js';
import { playSound, setMuted, soundOfMove, unlockSound } from './sound.js';
import { readClockSetup, startClock, chargeClock, stopClocks, showClocks, clocksRunning } from './clock.js';

const $ = (id) => document.getElementById(id);
const SIDE = { w: 'White', b: 'Black' };
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const settings = loadSettings();
const game = {
  tree: newTree(START),
  mode: 'play',
  human: 'w',
  over: null,        // {winner, text} once the game has ended
  search: null,      // the engine's search now under way
  level: 'full',     // the level tenby plays at in this game, as its PGN says
  reviewing: false,
};
let engine = null;
let stateChanges = 0;

// ---------------------------------------------------------------------------
// What shows.

function setStatus(text) { $('status').textContent = text; }

function liveEnd() { return lastOfLine(game.tree.root); }
function atLiveEnd() { return game.tree.current === liveEnd(); }

// The body's data-state says to a reader (and to the tests) whose turn it is:
// loading, human, engine, analysing, idle (no engine at work), reviewing,
// over, or "moving" until the board has settled.
function setState(state) {
  const change = ++stateChanges;
  game.state = state;
  view.enableInput(null);
  document.body.dataset.state = 'moving';
  view.boardShown().then(() => {
    if (change !== stateChanges) return;  // a later state has taken over
    document.body.dataset.state = state;
    view.enableInput(userMayMove(state) ? game.tree.current.fen.split(' ')[1] : null);
    updateButtons();
  });
}

function userMayMove(state = game.state) {
  if (game.mode === 'analyse') return state === 'analysing' || state === 'idle';
  return state === 'human' && atLiveEnd() && game.tree.current.fen.split(' ')[1] === game.human;
}

function updateButtons() {
  const state = document.body.dataset.state;
  const playing = game.mode === 'play' && !game.over && engine && state !== 'loading';
  $('take-back').disabled = !engine || game.reviewing || game.tree.root.children.length === 0;
  $('hint').disabled = !(playing && state === 'human' && atLiveEnd());
  $('draw').disabled = !(playing && state === 'human' && atLiveEnd());
  $('resign').disabled = !playing;
  $('review').disabled = !engine || game.reviewing || mainLine(game.tree).length === 0;
  $('go-start').disabled = $('go-back').disabled = !game.tree.current.parent;
  $('go-forward').disabled = $('go-end').disabled = game.tree.current.children.length === 0;
}

function levelText() {
  if (game.level === 'elo') return `Elo ${settings.elo}`;
  if (game.level === 'skill') return `Skill Level ${settings.skill}`;
  return 'full strength';
}

function pgnText() {
  const play = game.mode === 'play';
  const headers = {
    Event: play ? 'Game against tenby' : 'Analysis with tenby',
    Site: location.host || '?',
    Date: new Date().toISOString().slice(0, 10).replaceAll('-', '.'),
    White: play ? (game.human === 'w' ? 'You' : 'tenby') : game.tree.headers.White || '?',
    Black: play ? (game.human === 'b' ? 'You' : 'tenby') : game.tree.headers.Black || '?',
  };
  if (play) {
    const side = game.human === 'w' ? 'Black' : 'White';
    headers.EngineLevel = levelText();
    if (game.level === 'elo') headers[`${side}Elo`] = String(settings.elo);
  }
  if (game.over?.reason) headers.Termination = game.over.reason;
  return writePgn(game.tree, headers, resultOf(game.over));
}

function resultOf(over) {
  if (!over) return '*';
  return over.winner === 'w' ? '1-0' : over.winner === 'b' ? '0-1' : '1/2-1/2';
}

function showPosition(animate = true) {
  const node = game.tree.current;
  view.showFen(node.fen, node.uci ? moveFromUci(node.uci) : null, animate);
  view.setArrow(null);
  drawMoves(game.tree, goTo);
  if (document.activeElement !== $('pgn')) $('pgn').value = pgnText();
  $('current-fen').value = node.fen;
  document.body.dataset.fen = node.fen;
  document.body.dataset.ply = String(pathTo(node).length);
  updateButtons();
  keepGame();
}

function keepGame() {
  if (!engine) return;  // the game kept from before is not read yet
  saveGame({ pgn: writePgn(game.tree, game.tree.headers, resultOf(game.over)), path: indexPath(game.tree),
    mode: game.mode, human: game.human, over: game.over, level: game.level });
}

// ---------------------------------------------------------------------------
// The end of the game.

function endByRules(chess) {
  if (chess.isCheckmate()) {
    const winner = chess.turn() === 'w' ? 'b' : 'w';
    return { winner, text: `${SIDE[winner]} mates` };
  }
  if (chess.isStalemate()) return { winner: null, text: 'Draw by stalemate' };
  if (chess.isInsufficientMaterial()) return { winner: null, text: 'Draw: no mating material' };
  if (chess.isThreefoldRepetition()) return { winner: null, text: 'Draw by threefold repetition' };
  if (chess.isDrawByFiftyMoves()) return { winner: null, text: 'Draw by the fifty-move rule' };
  return null;
}

function endGame(over) {
  abandonSearch();
  game.over = over;
  stopClocks();
  setState('over');
  setStatus(`${over.text}. ${resultOf(over)}`);
  playSound('end');
  showPosition(false);
}

// ---------------------------------------------------------------------------
// The engine at work.

function positionCommand(node = game.tree.current) {
  const moves = pathTo(node).map((step) => step.uci).join(' ');
  return `position fen ${game.tree.root.fen}` + (moves ? ` moves ${moves}` : '');
}

// The strength for the search to come: the game's level for tenby's own
// moves, full strength for analysis, hints, draw offers and review.
function setStrength(level) {
  if (!engine) return;
  engine.setOption('UCI_LimitStrength', level === 'elo' ? 'true' : 'false');
  const elo = engine.options.UCI_Elo;
  if (level === 'elo' && elo) engine.setOption('UCI_Elo', Math.max(elo.min, Math.min(elo.max, settings.elo)));
  engine.setOption('Skill Level', level === 'skill' ? settings.skill : 20);
  engine.setOption('MultiPV', level === 'analysis' ? settings.lines : 1);
}

// Gives up the search under way, and a review: its engines end with their
// current position.
function abandonSearch() {
  if (game.search) engine.abandon(game.search);
  game.search = null;
  if (game.reviewing) {
    game.reviewing = false;
    engine.send('stop');
  }
}

function engineTurn() {
  const node = game.tree.current;
  const side = node.fen.split(' ')[1];
  startClock(side);
  setState('engine');
  setStatus('tenby is thinking…');
  setStrength(game.level);
  engine.send(positionCommand());
  game.search = engine.go(goCommand(), {
    bestmove: (text) => {
      game.search = null;
      if (game.over || liveEnd() !== node) return;
      game.tree.current = node;  // the user may have stepped back to look
      const played = playMove(moveFromUci(text || ''));
      if (!played) {
        // Never left waiting: the user may go on, or start again.
        setState('human');
        setStatus(`tenby answered "${text}", which is not a legal move here. Take back or start a new game.`);
      }
    },
  });
}

function goCommand() {
  const time = readClockSetup();
  if (time.kind === 'move') return `go movetime ${Math.max(1, Math.round(time.moveMillis))}`;
  const [w, b] = [time.left('w'), time.left('b')].map((millis) => Math.max(1, Math.round(millis)));
  return `go wtime ${w} btime ${b} winc ${time.increment} binc ${time.increment}`;
}

function analysisWanted() { return game.mode === 'analyse' && settings.engineOn && !game.reviewing; }

function startAnalysis() {
  abandonSearch();
  clearAnalysis();
  const node = game.tree.current;
  const chess = chessAt(game.tree, node);
  const over = endByRules(chess);
  if (!analysisWanted() || over) {
    setState('idle');
    setStatus(over ? over.text : `Analysis: ${SIDE[chess.turn()]} to move; the engine is off`);
    return;
  }
  setStrength('analysis');
  engine.send(positionCommand());
  game.search = engine.go('go infinite', {
    info: (info) => {
      showInfo(info, node.fen, playLine);
      const best = bestMoveShown();
      if (best && game.tree.current === node) view.setArrow(best);
    },
    bestmove: (text, search) => {
      game.search = null;
      if (search.stoppedAt !== null) showStopLatency(search);
      setState('idle');
      setStatus(`Analysis stopped: ${SIDE[chess.turn()]} to move; the engine is off`);
    },
  });
  $('stop-latency').textContent = '';
  setState('analysing');
  setStatus(`tenby analyses: ${SIDE[chess.turn()]} to move`);
}

function showStopLatency(search) {
  const millis = search.answeredAt - search.stoppedAt;
  $('stop-latency').textContent = `stopped in ${millis.toFixed(0)} ms`;
  document.body.dataset.stopLatency = millis.toFixed(1);
}

// A clicked line of the analysis, played into up to the clicked move.
function playLine(moves) {
  for (const move of moves) if (!play(game.tree, move.san)) break;
  afterMove(true);
}

// ---------------------------------------------------------------------------
// Moves.

// A move at the current node, by either side, checked by the rules: false
// when it is not legal there.
function playMove(move) {
  const mover = game.tree.current.fen.split(' ')[1];
  const node = play(game.tree, move);
  if (!node) return false;
  if (game.mode === 'play') chargeClock(mover);
  playSound(soundOfMove(node.san));
  afterMove(false);
  return true;
}

function announce(node) {
  const { number, white } = moveNumberOf(node);
  return `${number}${white ? '.' : '...'} ${node.san}`;
}

function afterMove(quiet) {
  const node = game.tree.current;
  showPosition(!quiet);
  const over = endByRules(chessAt(game.tree, node));
  if (game.mode === 'analyse') {
    startAnalysis();
    return;
  }
  if (over) {
    endGame(over);
  } else if (node.fen.split(' ')[1] === game.human) {
    setState('human');
    setStatus(`${node.uci ? `tenby played ${announce(node)}. ` : ''}Your move (${SIDE[game.human]})`);
    startClock(game.human);
  } else {
    engineTurn();
  }
}

function legalFrom(square) {
  return chessAt(game.tree).moves({ square, verbose: true });
}

function userMove(move) {
  if (!userMayMove()) return false;
  if (view.promotionOpen()) return false;
  if (game.mode === 'analyse') abandonSearch();
  const played = playMove(move);
  if (!played) showPosition(false);
  return played;
}

// The move box: SAN (Nf3, e8=Q) or from-to squares (g1f3, e7e8q, e2-e4).
function moveFromText(text) {
  const squares = /^([a-h][1-8])-?([a-h][1-8])([qrbn])?$/i.exec(text.trim());
  if (squares) return { from: squares[1].toLowerCase(), to: squares[2].toLowerCase(), promotion: squares[3]?.toLowerCase() };
  return text.trim();
}

function goTo(node) {
  if (!node || game.reviewing && node === game.tree.current) return;
  game.tree.current = node;
  if (game.mode === 'analyse' && !game.reviewing) {
    showPosition(false);
    startAnalysis();
    return;
  }
  showPosition(false);
  if (game.mode === 'play' && !game.over && document.body.dataset.state !== 'engine')
    setState('human');
  if (game.mode === 'play' && !atLiveEnd()) setStatus(`Move ${pathTo(node).length} of the game; End returns to the game`);
}

// ---------------------------------------------------------------------------
// Games.

function newGame() {
  const text = $('fen').value.trim();
  let fen = START;
  if (text) {
    const read = readFen(text);
    if (read.error) {
      setStatus(`That FEN is refused: ${read.error}.`);
      return;
    }
    fen = read.fen;
  }
  abandonSearch();
  readSetup(settings);
  game.mode = settings.mode;
  game.human = settings.side;
  game.tree = newTree(fen);
  game.over = null;
  game.level = game.mode === 'play' ? settings.level : 'full';
  stopClocks();
  readClockSetup(true);
  engine.send('ucinewgame');
  clearAnalysis();
  $('stop-latency').textContent = '';
  clearReview();
  view.setOrientation(game.mode === 'play' && game.human === 'b' ? 'b' : 'w');
  startTurn();
}

// The turn at the current node: a new or restored game, a take-back.
function startTurn() {
  showPosition(false);
  const over = game.over || endByRules(chessAt(game.tree));
  if (over && game.mode === 'play') {
    game.over = over;
    setState('over');
    setStatus(`${over.text}. ${resultOf(over)}`);
  } else if (game.mode === 'analyse') {
    startAnalysis();
  } else if (game.tree.current.fen.split(' ')[1] === game.human) {
    setState('human');
    setStatus(`Your move (${SIDE[game.human]})`);
    startClock(game.human);
  } else {
    engineTurn();
  }
}

// Back to the user's last turn: tenby's reply too, or its think given up.
function takeBack() {
  abandonSearch();
  $('promotion').hidden = true;
  const tree = game.tree;
  tree.current = game.mode === 'play' ? liveEnd() : tree.current;
  if (!tree.current.parent) return;
  cut(tree, tree.current);
  if (game.mode === 'play' && tree.current.fen.split(' ')[1] !== game.human && tree.current.parent) cut(tree, tree.current);
  game.over = null;
  stopClocks();
  startTurn();
}

function loadPgnText(text) {
  const read = readPgn(text, $('keep-lines').checked);
  if (read.error) {
    setStatus(`That PGN is refused: ${read.error}.`);
    return;
  }
  abandonSearch();
  game.tree = read.tree;
  game.mode = 'analyse';
  $('mode').value = 'analyse';
  document.body.dataset.mode = 'analyse';
  game.over = null;
  clearReview();
  engine.send('ucinewgame');
  view.setOrientation('w');
  startTurn();
  setStatus(`PGN loaded: ${mainLine(game.tree).length} plies. Review it, or step through with the arrow keys.`);
}

// ---------------------------------------------------------------------------
// Hint, draw offer, resign.

function searchOnce(command, level) {
  return new Promise((resolve) => {
    let last = null;
    setStrength(level);
    engine.send(positionCommand());
    game.search = engine.go(command, {
      info: (info) => { if (info.score && !info.bound) last = info; },
      bestmove: (move) => { game.search = null; resolve({ move, score: last?.score }); },
    });
  });
}

async function hint() {
  const node = game.tree.current;
  setState('engine');
  setStatus('tenby looks for a hint…');
  const { move } = await searchOnce('go movetime 1000', 'full');
  if (liveEnd() !== node || game.over) return;
  game.tree.current = node;
  showPosition(false);
  const chess = chessAt(game.tree);
  let san = move;
  try {
    san = chess.move(moveFromUci(move)).san;
  } catch {
    san = null;
  }
  setState('human');
  view.setArrow(san ? moveFromUci(move) : null);
  setStatus(san ? `Hint: ${san}` : 'No hint here');
  document.body.dataset.hint = san || '';
}

// tenby takes the draw when its own evaluation says the position is level or
// worse for it.
async function offerDraw() {
  const node = game.tree.current;
  setState('engine');
  setStatus('tenby considers your draw offer…');
  // A fixed depth: the same offer in the same position gets the same answer.
  const { score } = await searchOnce('go depth 8', 'full');
  if (liveEnd() !== node || game.over) return;
  game.tree.current = node;
  showPosition(false);
  const forEngine = -centipawns(score);  // the user is to move
  if (forEngine <= 0) {
    endGame({ winner: null, text: 'Draw agreed', reason: 'draw agreed' });
  } else {
    setState('human');
    setStatus(`tenby declines the draw. Your move (${SIDE[game.human]})`);
  }
}

function resign() {
  endGame({ winner: game.human === 'w' ? 'b' : 'w', text: `${SIDE[game.human]} resigns`, reason: 'resignation' });
}

// ---------------------------------------------------------------------------
// Review.

function clearReview() {
  for (const node of mainLine(game.tree)) node.review = null;
  $('graph').replaceChildren();
  $('review-list').replaceChildren();
  $('review-progress').value = 0;
  delete document.body.dataset.reviewed;
}

async function review() {
  abandonSearch();
  const nodes = mainLine(game.tree);
  const depth = Math.max(1, Math.min(20, Number($('review-depth').value) || 9));
  settings.reviewDepth = depth;
  saveSettings(settings);
  game.reviewing = true;
  $('review-box').open = true;
  setState('reviewing');
  setStrength('full');
  const startedAt = performance.now();
  const progress = (done, total) => {
    if (!game.reviewing) return;  // given up: searches still ending say nothing
    $('review-progress').value = done / total;
    setStatus(`Reviewing: position ${done} of ${total}`);
  };
  const engines = await reviewEngines(engine, (helper) => {
    helper.send('setoption name Hash value 16');
    helper.setOption('MultiPV', 1);
  });
  const done = await reviewGame(engines, game.tree.root.fen, nodes, depth, progress, () => !game.reviewing);
  for (const helper of engines.slice(1)) helper.close();
  game.reviewing = false;
  if (!done) return;
  const seconds = (performance.now() - startedAt) / 1000;
  drawGraph(nodes, done.start, (node) => goTo(node));
  $('review-list').replaceChildren(...nodes.filter((node) => node.review.kind).map((node) => {
    const item = document.createElement('li');
    const button = moveButton(node, null, goTo);
    item.append(button, ` ${node.review.kind}${node.review.better ? `; better ${node.review.better}` : ''}`);
    return item;
  }));
  document.body.dataset.reviewed = seconds.toFixed(1);
  setStatus(`Review done in ${seconds.toFixed(1)} s at depth ${depth} by ${engines.length} engines: ` +
    ['blunder', 'mistake', 'inaccuracy'].map((kind) => `${nodes.filter((n) => n.review.kind === kind).length} ${kind}${MARK[kind]}`).join(', '));
  showPosition(false);
  if (game.mode === 'analyse') startAnalysis();
  else {
    game.tree.current = liveEnd();
    startTurn();  // tenby's think, given up for the review, starts again
  }
}

// ---------------------------------------------------------------------------
// The controls and settings.

function rebuildBoard() {
  view.createBoard(settings, { legalFrom, onMove: userMove });
  showPosition(false);
  if (document.body.dataset.state !== 'loading') setState(document.body.dataset.state);
}

function bindSettings() {
  $('theme').addEventListener('change', () => { settings.theme = $('theme').value; applyTheme(settings); saveSettings(settings); });
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => applyTheme(settings));
  $('board-scheme').addEventListener('change', () => { settings.boardScheme = $('board-scheme').value; saveSettings(settings); rebuildBoard(); });
  $('piece-set').addEventListener('change', () => { settings.pieceSet = $('piece-set').value; saveSettings(settings); rebuildBoard(); });
  $('sound').addEventListener('change', () => { settings.sound = $('sound').checked; setMuted(!settings.sound); saveSettings(settings); });
  $('line-count').addEventListener('change', () => {
    settings.lines = Number($('line-count').value);
    saveSettings(settings);
    if (game.search && game.mode === 'analyse') startAnalysis();
  });
  $('engine-on').addEventListener('change', () => {
    settings.engineOn = $('engine-on').checked;
    saveSettings(settings);
    if (game.mode !== 'analyse') return;
    if (settings.engineOn) startAnalysis();
    else if (game.search) engine.stop(game.search);
    else startAnalysis();
  });
  for (const id of ['mode', 'time-kind', 'level']) $(id).addEventListener('change', showSetupKind);
}

function navigate(key) {
  const current = game.tree.current;
  const target = { ArrowLeft: current.parent, ArrowRight: current.children[0],
    Home: game.tree.root, End: lastOfLine(current) }[key];
  if (target && target !== current) goTo(target);
}

function bindControls() {
  $('setup').addEventListener('submit', (event) => { event.preventDefault(); newGame(); });
  $('take-back').addEventListener('click', takeBack);
  $('flip').addEventListener('click', () => view.flip());
  $('hint').addEventListener('click', hint);
  $('draw').addEventListener('click', offerDraw);
  $('resign').addEventListener('click', resign);
  $('review').addEventListener('click', review);
  $('go-start').addEventListener('click', () => navigate('Home'));
  $('go-back').addEventListener('click', () => navigate('ArrowLeft'));
  $('go-forward').addEventListener('click', () => navigate('ArrowRight'));
  $('go-end').addEventListener('click', () => navigate('End'));
  document.addEventListener('keydown', (event) => {
    unlockSound();
    if (event.target.closest?.('input, textarea, select, [role=dialog]') || event.altKey || event.ctrlKey || event.metaKey) return;
    if (['ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(event.key)) {
      event.preventDefault();
      navigate(event.key);
    }
  });
  document.addEventListener('pointerdown', unlockSound);
  $('move-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const box = $('move-box');
    if (!userMayMove()) {
      setStatus('Not your move now');
      return;
    }
    if (userMove(moveFromText(box.value))) box.value = '';
    else setStatus(`${box.value.trim() || 'That'} is not a legal move here`);
  });
  $('copy-pgn').addEventListener('click', () => copy($('pgn'), 'PGN'));
  $('copy-fen').addEventListener('click', () => copy($('current-fen'), 'FEN'));
  $('load-pgn').addEventListener('click', () => loadPgnText($('pgn').value));
  $('pgn-file').addEventListener('change', async () => {
    const file = $('pgn-file').files[0];
    if (file) loadPgnText(await file.text());
  });
}

async function copy(field, what) {
  try {
    await navigator.clipboard.writeText(field.value);
    setStatus(`${what} copied`);
  } catch {
    field.select();  // no clipboard here: selected for the user to copy
    setStatus(`${what} selected: copy it with Ctrl+C`);
  }
}

// The game kept from before the reload, if any.
function restoreGame() {
  const saved = loadGame();
  if (!saved?.pgn) return false;
  const read = readPgn(saved.pgn, true);
  if (read.error) return false;
  game.tree = read.tree;
  followIndexes(game.tree, saved.path);
  game.mode = saved.mode === 'analyse' ? 'analyse' : 'play';
  game.human = saved.human === 'b' ? 'b' : 'w';
  game.over = saved.over || null;
  game.level = saved.level || 'full';
  if (game.mode === 'play') game.tree.current = liveEnd();
  $('mode').value = game.mode;
  $('side').value = game.human;
  showSetupKind();
  view.setOrientation(game.mode === 'play' && game.human === 'b' ? 'b' : 'w');
  readClockSetup(true);
  return true;
}

function showProblem(text) {
  $('problem').textContent = text;
  $('problem').hidden = false;
  setStatus('tenby cannot run here');
  document.body.dataset.state = 'failed';
}

async function start() {
  applyTheme(settings);
  fillControls(settings);
  readSetup(settings);
  game.mode = settings.mode;
  game.human = settings.side;
  view.createBoard(settings, { legalFrom, onMove: userMove });
  bindSettings();
  bindControls();
  showPosition(false);
  setInterval(() => {
    const flagged = showClocks(game.mode === 'play', view.orientation());
    if (flagged && clocksRunning()) endGame({ winner: flagged === 'w' ? 'b' : 'w', text: `${SIDE[flagged]} lost on time`, reason: 'time forfeit' });
  }, 100);
  try {
    await checkHost();
  } catch (error) {
    showProblem(error.message);
    return;
  }
  startEngine((ready) => {
    engine = ready;
    window.tenbyEngine = engine;  // for a console, and for the browser tests
    engine.send('setoption name Hash value 16');
    showLevelOffer(engine, settings);
    $('new-game').disabled = false;
    if (restoreGame()) startTurn();
    else newGame();
  }, showProblem);
}

start();
