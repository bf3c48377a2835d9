// Game review: every position of the main line searched to a set depth, the
// evaluation graph over the moves, and each move judged by what it lost
// against the engine's best move there.
import { Chess } from './vendor/chess.js/chess.js';
import { centipawns, startEngine } from './engine.js';
import { moveFromUci } from './game.js';

// Centipawns lost, with evaluations held within a thousand either way: a
// move that gives up a won or lost game's surplus is not called a mistake.
export const THRESHOLDS = { inaccuracy: 50, mistake: 100, blunder: 200 };
const CAP = 1000;
const CHUNK = 3;
export const MARK = { inaccuracy: '?!', mistake: '?', blunder: '??' };

const $ = (id) => document.getElementById(id);

function capped(cp) { return Math.max(-CAP, Math.min(CAP, cp)); }

// A position's value for its side to move with no search: the game's end.
function endValue(fen) {
  const chess = new Chess(fen);
  if (chess.isCheckmate()) return { score: { mate: 0 }, cp: -100000 };
  if (chess.isGameOver()) return { score: { cp: 0 }, cp: 0 };
  return null;
}

function search(engine, startFen, uciMoves, depth) {
  return new Promise((resolve) => {
    let last = null;
    engine.send(`position fen ${startFen}` + (uciMoves.length ? ` moves ${uciMoves.join(' ')}` : ''));
    engine.go(`go depth ${depth}`, {
      info: (info) => { if (info.score && (info.multipv || 1) === 1 && !info.bound) last = info; },
      bestmove: (move) => resolve({ score: last?.score || { cp: 0 }, cp: centipawns(last?.score), best: move }),
    });
  });
}

// The judgement of each move from the values before and after it.
export function judge(before, after) {
  const best = capped(before.cp);
  const reached = capped(-after.cp);
  const loss = Math.max(0, best - reached);
  let kind = null;
  if (loss >= THRESHOLDS.blunder) kind = 'blunder';
  else if (loss >= THRESHOLDS.mistake) kind = 'mistake';
  else if (loss >= THRESHOLDS.inaccuracy) kind = 'inaccuracy';
  return { loss, kind };
}

// Engines for a review: the page's own and, since the positions are
// searched apart, helpers on the other cores, each its own worker.
export async function reviewEngines(engine, setUp) {
  const cores = Math.max(1, Math.min(6, (navigator.hardwareConcurrency || 2) - 1));
  const helpers = await Promise.all(Array.from({ length: cores - 1 }, () => new Promise((resolve) => {
    startEngine((ready) => { setUp(ready); resolve(ready); }, () => resolve(null));
  })));
  return [engine, ...helpers.filter(Boolean)];
}

// Reviews `nodes` (the main line) from `rootFen` with `engines`: resolves
// once each node has node.review = {white (White's value after it), loss,
// kind, better}. `progress(done, total)` as it goes; `cancelled()` ends it.
export async function reviewGame(engines, rootFen, nodes, depth, progress, cancelled) {
  const fens = [rootFen, ...nodes.map((node) => node.fen)];
  const moves = nodes.map((node) => node.uci);
  const values = new Array(fens.length);
  let next = 0;
  let done = 0;
  // Each engine takes a few positions in a row, whose searches share its
  // table, then the next few left.
  const work = async (engine) => {
    while (next < fens.length && !cancelled()) {
      const first = next;
      const end = Math.min(fens.length, first + CHUNK);
      next = end;
      for (let i = first; i < end && !cancelled(); i++) {
        values[i] = endValue(fens[i]) || await search(engine, rootFen, moves.slice(0, i), depth);
        progress(++done, fens.length);
      }
    }
  };
  await Promise.all(engines.map(work));
  if (cancelled()) return false;
  nodes.forEach((node, i) => {
    const side = fens[i].split(' ')[1];
    const { loss, kind } = judge(values[i], values[i + 1]);
    const after = values[i + 1].cp * (side === 'w' ? -1 : 1);
    let better = null;
    if (kind && values[i].best && values[i].best !== node.uci) {
      try {
        better = new Chess(fens[i]).move(moveFromUci(values[i].best)).san;
      } catch {
        better = null;
      }
    }
    node.review = { white: capped(after), loss, kind, better };
  });
  return { start: capped(values[0].cp * (fens[0].split(' ')[1] === 'w' ? 1 : -1)) };
}

const SVG = 'http://www.w3.org/2000/svg';

function element(name, attributes) {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  return made;
}

// The evaluation graph: White's value after each move, a point for each
// move, clicked to go there; judged moves in their colours.
export function drawGraph(nodes, start, onPick) {
  const graph = $('graph');
  const width = 600, height = 120;
  graph.replaceChildren();
  graph.setAttribute('viewBox', `0 0 ${width} ${height}`);
  const x = (i) => (nodes.length ? (i / nodes.length) * width : 0);
  const y = (white) => height / 2 - (white / CAP) * (height / 2 - 4);
  const points = [[x(0), y(start)], ...nodes.map((node, i) => [x(i + 1), y(node.review.white)])];
  // White's share of the game lit from below, as on the eval bar.
  const area = `M0 ${height} ` + points.map(([px, py]) => `L${px.toFixed(1)} ${py.toFixed(1)}`).join(' ') +
    ` L${points[points.length - 1][0].toFixed(1)} ${height} Z`;
  graph.append(element('rect', { x: 0, y: 0, width, height, class: 'graph-back' }));
  graph.append(element('path', { d: area, class: 'graph-area' }));
  graph.append(element('line', { x1: 0, y1: height / 2, x2: width, y2: height / 2, class: 'graph-axis' }));
  nodes.forEach((node, i) => {
    const [px, py] = points[i + 1];
    const point = element('circle', { cx: px, cy: py, r: node.review.kind ? 4 : 2.5,
      class: `graph-point ${node.review.kind || ''}`, 'data-ply': i + 1 });
    const title = element('title', {});
    title.textContent = `${node.san}${node.review.kind ? ` (${node.review.kind})` : ''}`;
    point.append(title);
    point.addEventListener('click', () => onPick(node));
    graph.append(point);
  });
  graph.onclick = (event) => {
    if (event.target.closest('circle')) return;
    const box = graph.getBoundingClientRect();
    const ply = Math.round(((event.clientX - box.left) / box.width) * nodes.length);
    if (ply >= 1) onPick(nodes[Math.min(ply, nodes.length) - 1]);
  };
}
