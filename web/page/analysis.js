// What the engine's thinking shows: its lines in SAN with their scores (one
// to five, each move clickable to play the line up to it), the eval bar, the
// best-move arrow, depth, speed and table use.
import { Chess } from './vendor/chess.js/chess.js';
import { centipawns } from './engine.js';

const $ = (id) => document.getElementById(id);

// A score for the side to move, as text from White's side.
export function scoreText(score, side) {
  if (!score) return '';
  const sign = side === 'w' ? 1 : -1;
  if (score.mate !== undefined) return `#${score.mate * sign > 0 ? '' : '-'}${Math.abs(score.mate)}`;
  const pawns = (score.cp * sign) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// The line's moves from `fen` as [{san, number, side}], up to its first move
// that is not legal there.
export function lineMoves(fen, uciMoves) {
  const chess = new Chess(fen);
  const moves = [];
  for (const text of uciMoves) {
    const [number, side] = [chess.moveNumber(), chess.turn()];
    try {
      const move = chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
      moves.push({ san: move.san, number, side, from: move.from, to: move.to });
    } catch {
      break;
    }
  }
  return moves;
}

export function lineText(moves) {
  return moves.map((move, i) => (move.side === 'w' ? `${move.number}. ` : i === 0 ? `${move.number}... ` : '') + move.san).join(' ');
}

function nodesPerSecond(nps) {
  return nps >= 1e6 ? `${(nps / 1e6).toFixed(1)} M nodes/s` : `${Math.round(nps / 1e3)} k nodes/s`;
}

// White's share of the eval bar, from 0 to 1, for a score of the side to move.
export function whiteShare(score, side) {
  const white = centipawns(score) * (side === 'w' ? 1 : -1);
  if (Math.abs(white) > 50000) return white > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-white / 250));
}

const lines = [];  // the latest of each line, by its multipv number less one

export function clearAnalysis() {
  lines.length = 0;
  for (const id of ['depth', 'score', 'nps', 'hashfull']) $(id).textContent = '';
  $('lines').replaceChildren();
  showEvalBar(null);
}

export function showEvalBar(score, side) {
  const bar = $('eval-bar');
  const share = score ? whiteShare(score, side) : 0.5;
  bar.style.setProperty('--white', `${(share * 100).toFixed(1)}%`);
  const text = score ? scoreText(score, side) : '';
  bar.setAttribute('aria-valuenow', String(Math.round(share * 100)));
  bar.setAttribute('aria-valuetext', text ? `evaluation ${text} from White's side` : 'no evaluation');
  // One decimal in the narrow bar.
  $('eval-text').textContent = text.replace(/^([+-]?\d+\.\d)\d$/, '$1');
}

// One info line of an analysis of `fen`; `onPlay(moves)` when a move of a
// line is clicked, with the line's moves up to it.
export function showInfo(info, fen, onPlay) {
  const side = fen.split(' ')[1];
  if (info.depth !== undefined) $('depth').textContent = `depth ${info.depth}`;
  if (info.nps) $('nps').textContent = nodesPerSecond(info.nps);
  if (info.hashfull !== undefined) $('hashfull').textContent = `table ${(info.hashfull / 10).toFixed(0)}% full`;
  if (!info.pv || info.bound) return;
  const index = (info.multipv || 1) - 1;
  lines[index] = { score: info.score, moves: lineMoves(fen, info.pv) };
  if (index === 0) {
    $('score').textContent = scoreText(info.score, side);
    showEvalBar(info.score, side);
  }
  drawLines(side, onPlay);
}

function drawLines(side, onPlay) {
  const list = $('lines');
  list.replaceChildren(...lines.filter(Boolean).map((line) => {
    const item = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'line-score';
    score.textContent = scoreText(line.score, side);
    item.append(score);
    line.moves.forEach((move, i) => {
      if (move.side === 'w' || i === 0) item.append(` ${move.number}${move.side === 'w' ? '.' : '...'}`);
      const button = document.createElement('button');
      button.className = 'line-move';
      button.textContent = move.san;
      button.addEventListener('click', () => onPlay(line.moves.slice(0, i + 1)));
      item.append(' ', button);
    });
    return item;
  }));
}

// The first line's first move, {from, to}, or null.
export function bestMoveShown() { return lines[0]?.moves[0] || null; }
