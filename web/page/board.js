// The board on the screen: cm-chessboard with its markers, arrows and the
// accessibility extension (the position also as a table of named squares and
// a list of pieces, for screen readers), rebuilt when the user picks another
// colour scheme or piece set. It takes moves by click or drag and hands them
// on; the page decides whether they are legal.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { Arrows, ARROW_TYPE } from './vendor/cm-chessboard/src/extensions/arrows/Arrows.js';
import { Accessibility } from './vendor/cm-chessboard/src/extensions/accessibility/Accessibility.js';

export const BOARD_SCHEMES = { default: 'Brown', green: 'Green', blue: 'Blue', 'black-and-white': 'Black and white' };
export const PIECE_SETS = { standard: 'Standard', staunty: 'Staunty' };

const view = {
  board: null,
  fen: null,
  orientation: COLOR.white,
  shown: Promise.resolve(),  // settles once the pieces have stopped moving
  legalFrom: () => [],       // the legal moves from a square, verbose
  onMove: null,              // ({from, to, promotion}) once the user has chosen a move
  inputColor: null,
  lastMove: null,
  arrow: null,
};

const $ = (id) => document.getElementById(id);

export function createBoard(settings, handlers) {
  Object.assign(view, handlers);
  view.board?.destroy();
  view.board = new Chessboard($('board'), {
    position: view.fen || 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
    orientation: view.orientation,
    assetsUrl: 'vendor/cm-chessboard/assets/',
    // Sprites by address: a cached copy would keep the first piece set chosen.
    assetsCache: false,
    style: {
      cssClass: BOARD_SCHEMES[settings.boardScheme] ? settings.boardScheme : 'default',
      animationDuration: 120,
      pieces: { file: `pieces/${PIECE_SETS[settings.pieceSet] ? settings.pieceSet : 'standard'}.svg` },
    },
    extensions: [
      { class: Markers },
      { class: Arrows },
      { class: Accessibility, props: { language: 'en', brailleNotationInAlt: false, movePieceForm: false, boardAsTable: true, piecesAsList: true, visuallyHidden: true } },
    ],
  });
  const svg = $('board').querySelector('svg');
  svg?.setAttribute('role', 'img');
  svg?.setAttribute('aria-label', 'chess board; the squares and pieces follow as a table and as lists');
  drawMarks();
  if (view.inputColor) enableInput(view.inputColor);
}

export function boardShown() { return view.shown; }

export function showFen(fen, lastMove, animate = true) {
  view.fen = fen;
  view.lastMove = lastMove;
  view.shown = view.board.setPosition(fen, animate);
  drawMarks();
}

export function setArrow(move) {
  view.arrow = move;
  drawMarks();
}

function drawMarks() {
  const board = view.board;
  board.removeMarkers(MARKER_TYPE.square);
  if (view.lastMove) {
    board.addMarker(MARKER_TYPE.square, view.lastMove.from);
    board.addMarker(MARKER_TYPE.square, view.lastMove.to);
  }
  board.removeArrows();
  if (view.arrow) board.addArrow(ARROW_TYPE.info, view.arrow.from, view.arrow.to);
}

export function orientation() { return view.orientation; }

export function setOrientation(color, animate = false) {
  view.orientation = color;
  view.board.setOrientation(color, animate);
}

export function flip() { setOrientation(view.orientation === COLOR.white ? COLOR.black : COLOR.white, true); }

// Input for one side ('w' or 'b'), or none (null).
export function enableInput(side) {
  view.inputColor = side;
  view.board.disableMoveInput();
  if (side) view.board.enableMoveInput(onMoveInput, side === 'w' ? COLOR.white : COLOR.black);
}

// A pawn on its last rank waits for the user's choice of piece, or a cancel
// (the button, Escape, or a click off the chooser) that puts it back.
export function choosePromotion(from, to) {
  const chooser = $('promotion');
  chooser.hidden = false;
  view.board.disableMoveInput();
  chooser.querySelector('button').focus();
  const finish = (piece) => {
    chooser.hidden = true;
    chooser.onclick = chooser.onkeydown = null;
    if (piece) view.onMove({ from, to, promotion: piece });
    else if (view.inputColor) enableInput(view.inputColor);
  };
  chooser.onclick = (event) => {
    const button = event.target.closest('button');
    if (button) finish(button.dataset.piece || null);
  };
  chooser.onkeydown = (event) => {
    if (event.key === 'Escape') finish(null);
  };
}

export function promotionOpen() { return !$('promotion').hidden; }

function onMoveInput(event) {
  const board = view.board;
  switch (event.type) {
  case INPUT_EVENT_TYPE.moveInputStarted: {
    if (!event.squareFrom) return false;
    const moves = view.legalFrom(event.squareFrom);
    for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
    return moves.length > 0;
  }
  case INPUT_EVENT_TYPE.validateMoveInput: {
    const moves = view.legalFrom(event.squareFrom).filter((move) => move.to === event.squareTo);
    if (moves.length === 0) return false;
    // Played once the board has finished its own move: the position then
    // replaces the board's picture, castling rook and captured pawn included.
    // A promotion waits for the chooser with the pawn still where it was.
    if (moves[0].promotion) {
      setTimeout(() => choosePromotion(event.squareFrom, event.squareTo));
      return false;
    }
    setTimeout(() => view.onMove({ from: event.squareFrom, to: event.squareTo }));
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
