// The game as a tree of moves: the main line is every node's first child,
// and a move played from a past position that is not already there starts a
// new line beside it. Each node knows the position after its move; the rules
// (legality, SAN, the end of the game) are chess.js's. PGN in and out.
import { Chess } from './vendor/chess.js/chess.js';

let nextId = 1;

function newNode(parent, move, fen) {
  return { id: nextId++, parent, children: [], fen, san: move?.san, uci: move ? uciOf(move) : null,
    color: move?.color, comment: '', review: null };
}

export function uciOf(move) { return move.from + move.to + (move.promotion || ''); }

export function newTree(fen) {
  const root = newNode(null, null, fen);
  return { root, current: root, headers: {} };
}

// The nodes from the root's first move to `node`.
export function pathTo(node) {
  const path = [];
  for (let at = node; at.parent; at = at.parent) path.unshift(at);
  return path;
}

// chess.js at `node`, its history the moves that led there (for repetitions).
export function chessAt(tree, node = tree.current) {
  const chess = new Chess(tree.root.fen);
  for (const step of pathTo(node)) chess.move(step.san);
  return chess;
}

export function moveFromUci(text) {
  return { from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] || undefined };
}

// Plays `move` (SAN, or {from, to, promotion}) at the current node: to the
// child that already holds it, or a new one. Null when it is not legal.
export function play(tree, move) {
  const chess = new Chess(tree.current.fen);
  let made;
  try {
    made = chess.move(move);
  } catch {
    return null;
  }
  const uci = uciOf(made);
  let child = tree.current.children.find((node) => node.uci === uci);
  if (!child) {
    child = newNode(tree.current, made, chess.fen());
    tree.current.children.push(child);
  }
  tree.current = child;
  return child;
}

// The main line from the root (node after node).
export function mainLine(tree) {
  const line = [];
  for (let at = tree.root.children[0]; at; at = at.children[0]) line.push(at);
  return line;
}

export function lastOfLine(node) {
  let at = node;
  while (at.children[0]) at = at.children[0];
  return at;
}

// Takes a node and everything after it out of the tree.
export function cut(tree, node) {
  const parent = node.parent;
  parent.children = parent.children.filter((child) => child !== node);
  if (pathTo(tree.current).includes(node)) tree.current = parent;
}

export function moveNumberOf(node) {
  const fields = node.parent.fen.split(' ');
  return { number: Number(fields[5]), white: fields[1] === 'w' };
}

// ---------------------------------------------------------------------------
// PGN.

const TOKEN = /\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]|\{([^}]*)\}|;[^\n]*|\(|\)|\$\d+|(?:1-0|0-1|1\/2-1\/2|\*)(?=\s|$)|[^\s(){};[\]]+/g;

// {tree, result} from PGN text, or {error}; with `keep` false the
// variations and comments are dropped.
export function readPgn(text, keep = true) {
  const tokens = [...text.matchAll(TOKEN)];
  const headers = {};
  for (const token of tokens) if (token[1]) headers[token[1]] = token[2].replace(/\\(.)/g, '$1');
  const start = headers.FEN || new Chess().fen();
  let tree;
  try {
    tree = newTree(new Chess(start).fen());
  } catch (error) {
    return { error: `its FEN header does not set up: ${error.message}` };
  }
  tree.headers = headers;
  const stack = [];
  let last = tree.root;  // the node the next comment belongs to
  let skipping = 0;  // depth of variations being dropped
  let result = headers.Result || '*';
  for (const token of tokens) {
    const word = token[0];
    if (token[1]) continue;
    if (word === '(') {
      if (!keep || skipping) { skipping++; continue; }
      stack.push(tree.current);
      tree.current = tree.current.parent || tree.current;
    } else if (word === ')') {
      if (skipping) { skipping--; continue; }
      tree.current = stack.pop() || tree.current;
      last = tree.current;
    } else if (skipping || word.startsWith(';') || word.startsWith('$')) {
      continue;
    } else if (token[3] !== undefined) {
      if (keep) last.comment = (last.comment ? last.comment + ' ' : '') + token[3].trim();
    } else if (/^(1-0|0-1|1\/2-1\/2|\*)$/.test(word)) {
      result = word;
    } else {
      const san = word.replace(/^\d+\.+/, '').replace(/[!?]+$/, '');
      if (!san) continue;
      const node = play(tree, san);
      if (!node) return { error: `the move ${san} is not legal after ${pathTo(tree.current).map((n) => n.san).join(' ') || 'the start'}` };
      last = node;
    }
  }
  tree.current = tree.root;
  return { tree, result };
}

function movesText(node, first) {
  // `node`'s move, then its siblings' lines in parentheses, then its own line.
  const parts = [];
  const { number, white } = moveNumberOf(node);
  if (white) parts.push(`${number}.`);
  else if (first) parts.push(`${number}...`);
  parts.push(node.san);
  if (node.comment) parts.push(`{${node.comment.replace(/}/g, ')')}}`);
  return parts;
}

function lineText(node, parts, afterVariation) {
  let at = node;
  let first = afterVariation;
  while (at) {
    parts.push(...movesText(at, first));
    const siblings = at.parent.children;
    const alternatives = at.parent.children[0] === at ? siblings.slice(1) : [];
    for (const other of alternatives) {
      parts.push('(');
      lineText(other, parts, true);
      parts.push(')');
    }
    first = alternatives.length > 0 || Boolean(at.comment);
    at = at.children[0];
  }
}

function wrap(words, width = 79) {
  const lines = [];
  let line = '';
  for (const word of words) {
    if (line && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.join('\n');
}

// The tree as PGN: the seven headers, set-up ones when it did not start from
// the usual position, `extra` headers, the lines and comments.
export function writePgn(tree, headers, result) {
  const all = { Event: '?', Site: '?', Date: '????.??.??', Round: '-', White: '?', Black: '?', ...headers, Result: result };
  const start = new Chess().fen();
  if (tree.root.fen !== start) Object.assign(all, { SetUp: '1', FEN: tree.root.fen });
  const head = Object.entries(all).map(([key, value]) => `[${key} "${String(value).replace(/[\\"]/g, '\\$&')}"]`);
  const parts = [];
  if (tree.root.comment) parts.push(`{${tree.root.comment}}`);
  if (tree.root.children[0]) {
    const first = tree.root.children[0];
    lineText(first, parts, true);
  }
  parts.push(result);
  return `${head.join('\n')}\n\n${wrap(parts.join(' ').replace(/\( /g, '(').replace(/ \)/g, ')').split(' '))}\n`;
}

// The tree as a list of child indexes from the root to the current node, to
// keep it across reloads, and back.
export function indexPath(tree) {
  return pathTo(tree.current).map((node) => node.parent.children.indexOf(node));
}

export function followIndexes(tree, indexes) {
  let at = tree.root;
  for (const index of indexes || []) {
    if (!at.children[index]) break;
    at = at.children[index];
  }
  tree.current = at;
}
