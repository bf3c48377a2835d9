// The moves in SAN as buttons, each going to its position: the main line
// with its side lines in parentheses, comments in braces, review marks.
import { moveNumberOf } from './game.js';

const $ = (id) => document.getElementById(id);

export function moveButton(node, current, onPick) {
  const button = document.createElement('button');
  button.className = 'move' + (node.review?.kind ? ` ${node.review.kind}` : '');
  button.textContent = node.san;
  button.dataset.node = node.id;
  const { number, white } = moveNumberOf(node);
  button.setAttribute('aria-label', `${number}${white ? '.' : '...'} ${node.san}` +
    (node.review?.kind ? `, ${node.review.kind}` : ''));
  if (node === current) button.setAttribute('aria-current', 'true');
  button.addEventListener('click', () => onPick(node));
  return button;
}

// The moves in SAN, the main line with its side lines in parentheses.
function drawLine(node, into, first, current, onPick) {
  let at = node;
  let numbered = first;
  while (at) {
    const { number, white } = moveNumberOf(at);
    if (white || numbered) {
      const label = document.createElement('span');
      label.className = 'number';
      label.textContent = `${number}${white ? '.' : '...'}`;
      into.append(label, ' ');
    }
    into.append(moveButton(at, current, onPick), ' ');
    if (at.comment) {
      const comment = document.createElement('span');
      comment.className = 'comment';
      comment.textContent = `{${at.comment}} `;
      into.append(comment);
    }
    const siblings = at.parent.children[0] === at ? at.parent.children.slice(1) : [];
    for (const other of siblings) {
      const variation = document.createElement('span');
      variation.className = 'variation';
      variation.append('( ');
      drawLine(other, variation, true, current, onPick);
      variation.append(') ');
      into.append(variation);
    }
    numbered = siblings.length > 0 || Boolean(at.comment);
    at = at.children[0];
  }
}

export function drawMoves(tree, onPick) {
  const list = $('moves');
  list.replaceChildren();
  if (tree.root.children[0]) drawLine(tree.root.children[0], list, true, tree.current, onPick);
  list.querySelector('[aria-current=true]')?.scrollIntoView({ block: 'nearest' });
}
