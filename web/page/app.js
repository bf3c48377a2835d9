// The page: a game against tenby, or an analysis with it, on one board. The
// rules (legal moves, SAN, PGN, the end of the game) are chess.js's; tenby
// only ever hears UCI positions and searches.
import { Chess, validateFen } from './vendor/chess.js/chess.js';
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { startEngine } from './engine.js';

const $ = (id) => document.getElementById(id);

const board = new Chessboard($('board'), {
  position: FEN.start,
  assetsUrl: 'vendor/cm-chessboard/assets/',
  style: { animationDuration: 120, pieces: { file: 'pieces/standard.svg' } },
  extensions: [{ class: Markers }],
});

const game = {
  chess: new Chess(),
  mode: 'play',        // 'play' or 'analyse'
  human: 'w',          // the side the user plays
  time: { kind: 'move', moveMillis: 1000, clock: { w: 0, b: 0 }, increment: 0 },
  over: null,          // the result text once the game has ended
  search: null,        // tenby's search now under way
  turnStartedAt: 0,    // when the side to move began to think, for the clocks
};

let engine = null;

// ---------------------------------------------------------------------------
// The position and what shows of it.

function uciOf(move) { return move.from + move.to + (move.promotion || ''); }

function positionCommand() {
  const history = game.chess.history({ verbose: true });
  const start = history.length ? history[0].before : game.chess.fen();
  const moves = history.map(uciOf).join(' ');
  return `position fen ${start}` + (moves ? ` moves ${moves}` : '');
}

function showMoves() {
  const parts = [];
  const history = game.chess.history({ verbose: true });
  history.forEach((move, i) => {
    const number = Number(move.before.split(' ')[5]);
    if (move.color === 'w') parts.push(`<span class="number">${number}.</span>`);
    else if (i === 0) parts.push(`<span class="number">${number}&hellip;</span>`);
    parts.push(`<span class="san">${move.san}</span>`);
  });
  $('moves').innerHTML = parts.join(' ');
  $('moves').scrollTop = $('moves').scrollHeight;
  $('pgn').value = pgnText();
}

function pgnText() {
  const chess = game.chess;
  const play = game.mode === 'play';
  chess.setHeader('Event', play ? 'Game against tenby' : 'Analysis with tenby');
  chess.setHeader('Date', new Date().toISOString().slice(0, 10).replaceAll('-', '.'));
  chess.setHeader('White', play && game.human === 'b' ? 'tenby' : play ? 'You' : '?');
  chess.setHeader('Black', play && game.human === 'w' ? 'tenby' : play ? 'You' : '?');
  chess.setHeader('Result', resultOf(game.over));
  return chess.pgn();
}

function resultOf(over) {
  if (!over) return '*';
  return over.winner === 'w' ? '1-0' : over.winner === 'b' ? '0-1' : '1/2-1/2';
}

function markLastMove() {
  board.removeMarkers(MARKER_TYPE.square);
  const history = game.chess.history({ verbose: true });
  const last = history[history.length - 1];
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.from);
    board.addMarker(MARKER_TYPE.square, last.to);
  }
}

// The board's picture of the position, settled once its pieces have moved.
let boardShown = Promise.resolve();
let stateChanges = 0;

function showPosition() {
  boardShown = board.setPosition(game.chess.fen(), true);
  markLastMove();
  showMoves();
  document.body.dataset.fen = game.chess.fen();
  $('take-back').disabled = !engine || game.chess.history().length === 0;
}

function setStatus(text) { $('status').textContent = text; }

const SIDE = { w: 'White', b: 'Black' };

// The end of the game by the rules, or null.
function endByRules() {
  const chess = game.chess;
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
  game.over = over;
  stopClocks();
  setState('over');
  setStatus(`${over.text}. ${resultOf(over)}`);
  showMoves();
}

// The body's data-state says to a reader (and to the tests) whose turn it is:
// loading, human, engine, analysing, idle (analysis stopped) or over, and
// "moving" until the board has settled: a piece picked up while the board
// still moves its pieces would be lost.
function setState(state) {
  const change = ++stateChanges;
  board.disableMoveInput();
  document.body.dataset.state = 'moving';
  boardShown.then(() => {
    if (change !== stateChanges) return;  // a later state has taken over
    document.body.dataset.state = state;
    const humanMoves = state === 'human' || state === 'analysing' || state === 'idle';
    if (humanMoves) board.enableMoveInput(onMoveInput, game.chess.turn() === 'w' ? COLOR.white : COLOR.black);
  });
}

// ---------------------------------------------------------------------------
// Clocks.

function clockText(millis) {
  const tenths = Math.max(0, Math.ceil(millis / 100));
  const minutes = Math.floor(tenths / 600);
  const seconds = Math.floor((tenths % 600) / 10);
  return `${minutes}:${String(seconds).padStart(2, '0')}` + (tenths < 600 ? `.${tenths % 10}` : '');
}

function timeLeft(side) {
  const clock = game.time.clock[side];
  const running = side === game.chess.turn() && game.turnStartedAt && !game.over;
  return running ? clock - (performance.now() - game.turnStartedAt) : clock;
}

function showClocks() {
  const clocked = game.mode === 'play' && game.time.kind === 'clock';
  const bottom = board.getOrientation() === COLOR.white ? 'w' : 'b';
  const top = bottom === 'w' ? 'b' : 'w';
  for (const [id, side] of [['clock-top', top], ['clock-bottom', bottom]]) {
    const element = $(id);
    element.textContent = clocked ? `${SIDE[side]} ${clockText(timeLeft(side))}` : '';
    element.classList.toggle('running', clocked && side === game.chess.turn() && !game.over);
  }
  if (clocked && !game.over && timeLeft(game.chess.turn()) <= 0) {
    const loser = game.chess.turn();
    abandonSearch();
    game.time.clock[loser] = 0;
    endGame({ winner: loser === 'w' ? 'b' : 'w', text: `${SIDE[loser]} lost on time` });
  }
}

function startClock() { game.turnStartedAt = performance.now(); }

// The side that has just moved pays for its thinking and earns its increment.
function chargeClock(side) {
  if (game.time.kind !== 'clock' || !game.turnStartedAt) return;
  game.time.clock[side] -= performance.now() - game.turnStartedAt;
  game.time.clock[side] += game.time.increment;
}

function stopClocks() { game.turnStartedAt = 0; }

setInterval(showClocks, 100);

// ---------------------------------------------------------------------------
// tenby's thinking: its lines in SAN, its speed, the stop.

function scoreText(score, side) {
  if (!score) return '';
  // UCI scores are the side to move's; shown from White's side.
  const sign = side === 'w' ? 1 : -1;
  if (score.mate !== undefined) return `mate ${score.mate * sign > 0 ? '' : '-'}${Math.abs(score.mate)}`;
  const pawns = (score.cp * sign) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// The line in SAN, numbered from the position it was searched in.
function lineInSan(fen, uciMoves) {
  const chess = new Chess(fen);
  const parts = [];
  for (const text of uciMoves) {
    const [number, side] = [chess.moveNumber(), chess.turn()];
    let move;
    try {
      move = chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } catch {
      break;  // a line past the position's end is no longer a line
    }
    if (side === 'w') parts.push(`${number}.`);
    else if (parts.length === 0) parts.push(`${number}...`);
    parts.push(move.san);
  }
  return parts.join(' ');
}

function nodesPerSecond(nps) {
  return nps >= 1e6 ? `${(nps / 1e6).toFixed(1)} M nodes/s` : `${Math.round(nps / 1e3)} k nodes/s`;
}

function showInfo(info, fen) {
  const side = fen.split(' ')[1];
  if (info.depth !== undefined) $('depth').textContent = `depth ${info.depth}`;
  if (info.score) $('score').textContent = scoreText(info.score, side);
  if (info.nps) $('nps').textContent = nodesPerSecond(info.nps);
  if (info.pv) $('line').textContent = lineInSan(fen, info.pv);
}

function clearInfo() {
  for (const id of ['depth', 'score', 'line']) $(id).textContent = '';
}

function abandonSearch() {
  if (game.search) engine.abandon(game.search);
  game.search = null;
}

function showStopLatency(search) {
  const millis = search.answeredAt - search.stoppedAt;
  $('stop-latency').textContent = `stopped in ${millis.toFixed(0)} ms`;
  document.body.dataset.stopLatency = millis.toFixed(1);
}

function engineTurn() {
  const fen = game.chess.fen();
  const side = game.chess.turn();
  const { kind, moveMillis, increment } = game.time;
  startClock();
  const go = kind === 'move'
    ? `go movetime ${Math.max(1, Math.round(moveMillis))}`
    : `go wtime ${Math.round(timeLeft('w'))} btime ${Math.round(timeLeft('b'))}` +
      ` winc ${increment} binc ${increment}`;
  setState('engine');
  setStatus('tenby is thinking…');
  clearInfo();
  engine.send(positionCommand());
  game.search = engine.go(go, {
    info: (info) => showInfo(info, fen),
    bestmove: (text) => {
      game.search = null;
      if (game.over || game.chess.turn() !== side) return;
      playMove({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    },
  });
}

function startAnalysis() {
  abandonSearch();
  if (game.over) return;
  const fen = game.chess.fen();
  clearInfo();
  engine.send(positionCommand());
  game.search = engine.go('go infinite', {
    info: (info) => showInfo(info, fen),
    bestmove: (text, search) => {
      game.search = null;
      if (search.stoppedAt !== null) showStopLatency(search);
      setState('idle');
      $('analyse').textContent = 'Analyse';
      setStatus('Analysis stopped');
    },
  });
  setState('analysing');
  $('analyse').textContent = 'Stop';
  setStatus(`tenby analyses: ${SIDE[game.chess.turn()]} to move`);
}

function stopAnalysis() {
  if (game.search) engine.stop(game.search);
}

// ---------------------------------------------------------------------------
// Moves.

// A move by either side, checked by the rules: false when it is not legal.
function playMove(move) {
  const mover = game.chess.turn();
  try {
    game.chess.move(move);
  } catch {
    console.error(`illegal move ${uciOf(move)} in ${game.chess.fen()}`);
    return false;
  }
  if (game.mode === 'play') chargeClock(mover);
  showPosition();
  afterMove();
  return true;
}

function afterMove() {
  const over = endByRules();
  if (over) {
    abandonSearch();
    endGame(over);
  } else if (game.mode === 'analyse') {
    startAnalysis();
  } else if (game.chess.turn() === game.human) {
    setState('human');
    setStatus(`Your move (${SIDE[game.human]})`);
    startClock();
  } else {
    engineTurn();
  }
}

function legalMovesFrom(square) { return game.chess.moves({ square, verbose: true }); }

// A pawn on its last rank waits for the user's choice of piece.
function choosePromotion(from, to) {
  const chooser = $('promotion');
  chooser.hidden = false;
  board.disableMoveInput();
  chooser.onclick = (event) => {
    const piece = event.target.closest('button')?.dataset.piece;
    if (!piece) return;
    chooser.hidden = true;
    if (!playMove({ from, to, promotion: piece })) showPosition();
  };
}

function onMoveInput(event) {
  switch (event.type) {
  case INPUT_EVENT_TYPE.moveInputStarted: {
    const moves = legalMovesFrom(event.squareFrom);
    for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
    return moves.length > 0;
  }
  case INPUT_EVENT_TYPE.validateMoveInput: {
    const moves = legalMovesFrom(event.squareFrom).filter((move) => move.to === event.squareTo);
    if (moves.length === 0) return false;
    // Played once the board has finished its own move: the position then
    // replaces the board's picture, castling rook and captured pawn included.
    if (moves[0].promotion) setTimeout(() => choosePromotion(event.squareFrom, event.squareTo));
    else setTimeout(() => playMove({ from: event.squareFrom, to: event.squareTo }));
    return true;
  }
  case INPUT_EVENT_TYPE.moveInputCanceled:
  case INPUT_EVENT_TYPE.moveInputFinished:
    board.removeMarkers(MARKER_TYPE.dot);
    return true;
  default:
    return true;
  }
}

// ---------------------------------------------------------------------------
// The controls.

function readSetup() {
  game.mode = $('mode').value;
  game.human = $('side').value;
  const kind = $('time-kind').value;
  const minutes = Math.max(0.1, Number($('clock-minutes').value) || 5);
  const clock = minutes * 60000;
  game.time = {
    kind,
    moveMillis: Math.max(50, (Number($('move-seconds').value) || 1) * 1000),
    clock: { w: clock, b: clock },
    increment: Math.max(0, Number($('clock-increment').value) || 0) * 1000,
  };
  document.body.dataset.mode = game.mode;
  document.body.dataset.time = kind;
}

function newGame() {
  const fen = $('fen').value.trim();
  if (fen) {
    const check = validateFen(fen);
    if (!check.ok) {
      setStatus(`That FEN does not set up: ${check.error}`);
      return;
    }
  }
  abandonSearch();
  readSetup();
  game.chess = new Chess(fen || undefined);
  game.over = null;
  stopClocks();
  engine.send('ucinewgame');
  clearInfo();
  $('stop-latency').textContent = '';
  board.setOrientation(game.mode === 'play' && game.human === 'b' ? COLOR.black : COLOR.white);
  showPosition();
  const over = endByRules();
  if (over) endGame(over);
  else afterMoveStart();
}

// The first turn of a new game or analysis.
function afterMoveStart() {
  if (game.mode === 'analyse') startAnalysis();
  else if (game.chess.turn() === game.human) {
    setState('human');
    setStatus(`Your move (${SIDE[game.human]})`);
    startClock();
  } else {
    engineTurn();
  }
}

// Back to the user's last turn: tenby's reply too, or its think given up.
function takeBack() {
  abandonSearch();
  $('promotion').hidden = true;
  const chess = game.chess;
  if (game.mode === 'play') {
    chess.undo();
    if (chess.turn() !== game.human && chess.history().length > 0) chess.undo();
  } else {
    chess.undo();
  }
  game.over = null;
  stopClocks();
  showPosition();
  afterMoveStart();
}

function bindControls() {
  $('setup').addEventListener('submit', (event) => {
    event.preventDefault();
    newGame();
  });
  for (const id of ['mode', 'time-kind']) {
    $(id).addEventListener('change', () => {
      document.body.dataset.mode = $('mode').value;
      document.body.dataset.time = $('time-kind').value;
    });
  }
  $('take-back').addEventListener('click', takeBack);
  $('flip').addEventListener('click', () => {
    board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white, true);
    showClocks();
  });
  $('analyse').addEventListener('click', () => {
    if (game.search) stopAnalysis();
    else startAnalysis();
  });
  $('copy-pgn').addEventListener('click', async () => {
    const text = $('pgn').value;
    try {
      await navigator.clipboard.writeText(text);
      setStatus('PGN copied');
    } catch {
      $('pgn').select();  // no clipboard here: selected for the user to copy
    }
  });
}

readSetup();
bindControls();
showPosition();
startEngine((ready) => {
  engine = ready;
  window.tenbyEngine = engine;  // for a console, and for the browser tests
  $('new-game').disabled = false;
  $('analyse').disabled = false;
  newGame();
});
